/*
 * Puts a program name before the words and builds a null-ended argv, as main receives, for
 * parseOptions.
 */
#include "CommandLine.h"

OptionsResult parseWords(std::vector<std::string> words, Options& options, std::string& error)
{
    words.insert(words.begin(), "orvane");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(words.size()), argv.data(), options, error);
}
