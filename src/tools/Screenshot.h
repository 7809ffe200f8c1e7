#pragma once

#include <string>
#include <vector>

// The window's back buffer (the frame just rendered, before its swap) as 8-bit
// RGB rows, top first.
void readWindowPixels(int width, int height, std::vector<unsigned char>& rgb);

// Why path cannot take a screenshot, or empty when it can: it must name a
// regular file or nothing yet, in a folder that exists. Checked before the
// first frame, so that a FIFO, a device or a folder is refused at once rather
// than after the run. Prints nothing.
std::string screenshotTargetProblem(const std::string& path);

enum class ExistingFile {
    replace,  // a regular file of that name is replaced, and a line says so
    keep,     // a name already taken is left alone: nameTaken
};
enum class ScreenshotWrite { saved, nameTaken, failed };

// Writes 8-bit RGB rows (top first, width * 3 bytes each) to path as a PNG.
// The picture goes to a temporary file in path's folder and is renamed onto
// path only once whole, so a failed write (a full disk) removes only that
// temporary file and leaves whatever path held. A target that is not a
// regular file is refused. Prints "Screenshot saved: <path>" (saying when it
// replaced a file) or one error line saying why; nothing for nameTaken.
// F12, --screenshot and the viewer's recordings all write through it; a
// recording (announce false) prints only its errors.
ScreenshotWrite writeScreenshot(const std::string& path, int width, int height, const unsigned char* rgb,
                                ExistingFile existing, bool announce = true);

// The frame just rendered written to path as PNG through writeScreenshot,
// replacing a regular file of that name.
bool saveScreenshot(const std::string& path);

// "orvane-0001.png" for 1, and so on.
std::string numberedScreenshotName(int number);

// The frame just rendered written to the first orvane-NNNN.png of the working
// directory that does not exist yet, never replacing anything; prints as
// writeScreenshot does. from is where the search starts (the last number used
// plus one); the number taken is returned, 0 on failure.
int saveNumberedScreenshot(int from);

// The frame just rendered written to path through writeScreenshot only if no
// file has that name (nameTaken, and nothing written, otherwise); prints
// nothing but an error. A recording's frames.
ScreenshotWrite saveNewScreenshot(const std::string& path);
