#pragma once

#include <string>
#include <vector>

// The window's back buffer (the frame just rendered, before its swap) as 8-bit
// RGB rows, top first.
void readWindowPixels(int width, int height, std::vector<unsigned char>& rgb);

// The frame just rendered written to path as PNG, replacing a file of that name;
// prints "Screenshot saved: <path>" or one error line.
bool saveScreenshot(const std::string& path);

// "orvane-0001.png" for 1, and so on.
std::string numberedScreenshotName(int number);

// The frame just rendered written to the first orvane-NNNN.png of the working
// directory that does not exist yet, never overwriting one; prints as
// saveScreenshot does. from is where the search starts (the last number used
// plus one); the number taken is returned, 0 on failure.
int saveNumberedScreenshot(int from);

// The frame just rendered written to path as PNG only if no file has that
// name (taken, and nothing written, otherwise); prints nothing but an error.
enum class NewScreenshot { saved, taken, failed };
NewScreenshot saveNewScreenshot(const std::string& path);
