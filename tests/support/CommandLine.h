#pragma once

#include "tools/Options.h"

#include <string>
#include <vector>

// parseOptions over the words given, as a shell would hand them after "orvane".
OptionsResult parseWords(std::vector<std::string> words, Options& options, std::string& error);
