// The one file reader under every text and image file: only regular files,
// up to a cap, and never a wait on a device or a FIFO.
#include "TestSupport.h"
#include "engine/Engine.h"
#include "material/Material.h"
#include "model/Creature.h"
#include "model/Md5Animation.h"
#include "platform/Paths.h"
#include "scene/ConfigReader.h"
#include "scene/SceneReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reader that opened a FIFO with a blocking open would wait for a writer
// forever: run it on a thread, and on a hang release it by opening the FIFO's
// other end, so the test fails instead of stopping the run.
std::string printedWithoutBlocking(const std::string& fifo, const std::function<void()>& read)
{
    return captureStdout([&] {
        auto done = std::async(std::launch::async, read);
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "reading " << fifo << " blocked";
            int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        done.wait();
    });
}

std::string notRegular(const std::string& path)
{
    return "Error: '" + path + "': it is not a regular file, so it is not read: name a regular file instead.\n";
}

class FileReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = Engine::engine;
        engine_.assignDefaults();
        engine_.modelFolder = "";
        ASSERT_EQ(mkfifo((dir_.path() + "/pipe").c_str(), 0600), 0);
    }
    void TearDown() override { Engine::engine = previous_; }

    TempWorkDir dir_;
    Engine engine_;
    Engine* previous_ = nullptr;
};

TEST_F(FileReadTest, RegularFileIsReadByteForByte)
{
    const std::string bytes = std::string("line\r\n\0zero\xff", 12) + std::string(70000, 'x');
    dir_.write("cfg/data.bin", bytes);
    std::string text = "stale";
    EXPECT_EQ(readWholeFile(".\\cfg\\data.bin", text), FileRead::ok);
    EXPECT_EQ(text, bytes);

    dir_.write("empty.txt", "");
    EXPECT_EQ(readWholeFile("empty.txt", text), FileRead::ok);
    EXPECT_EQ(text, "");
}

TEST_F(FileReadTest, MissingFileAndFolderAreLeftToTheCaller)
{
    for (const char* path : {"missing.txt", ".", "cfg\\"}) {
        std::string text = "stale";
        FileRead result = FileRead::ok;
        EXPECT_EQ(captureStdout([&] { result = readWholeFile(path, text); }), "") << path;
        EXPECT_EQ(result, FileRead::notOpened) << path;
        EXPECT_EQ(text, "") << path;
    }
}

TEST_F(FileReadTest, DeviceAndFifoAreRefusedWithOneLine)
{
    for (const std::string path : {"/dev/zero", "/dev/null", "pipe"}) {
        std::string text = "stale";
        FileRead result = FileRead::ok;
        EXPECT_EQ(printedWithoutBlocking(path, [&] { result = readWholeFile(path, text); }), notRegular(path));
        EXPECT_EQ(result, FileRead::refused) << path;
        EXPECT_EQ(text, "") << path;
    }
}

TEST_F(FileReadTest, FileAboveTheCapIsRefusedBeforeItIsRead)
{
    // Sparse: no disk is spent, and reading it would take 256 MB.
    const std::string path = dir_.path() + "/huge.md5mesh";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kMaxFileBytes + 1), 0);
    close(fd);
    std::string text;
    FileRead result = FileRead::ok;
    EXPECT_EQ(captureStdout([&] { result = readWholeFile(path, text); }),
              "Error: '" + path + "': it is larger than 256 MB, so it is not read: make it smaller.\n");
    EXPECT_EQ(result, FileRead::refused);
    EXPECT_LT(text.capacity(), 1024u * 1024u) << "nothing is allocated for a refused file";
}

// Every reader that takes a file name: a device or a FIFO gives the reader's
// one line and nothing else, and start-up goes on.
struct ReaderCase {
    const char* label;
    std::function<void(const std::string& path)> read;
};

std::ostream& operator<<(std::ostream& out, const ReaderCase& c) { return out << c.label; }

const ReaderCase kReaders[] = {
    {"configuration", [](const std::string& path) { ConfigReader reader(path); }},
    {"scene", [](const std::string& path) { SceneReader().readFile(path); }},
    {"material", [](const std::string& path) { MaterialLibrary().readFile(Engine::engine->modelFolder, path); }},
    {"model",
     [](const std::string& path) {
         Creature creature;
         creature.modelFile = path;
         creature.load();
         EXPECT_EQ(creature.meshCount, 0);
         EXPECT_EQ(creature.animation, nullptr);
     }},
    {"animation",
     [](const std::string& path) {
         Md5Animation animation;
         animation.load(Engine::engine->modelFolder, path);
         EXPECT_FALSE(animation.loaded);
     }},
};

class ReaderOfNoRegularFile : public FileReadTest, public testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderOfNoRegularFile, PrintsOneLineAndKeepsDefaults)
{
    for (const std::string path : {"/dev/zero", "pipe"}) {
        EXPECT_EQ(printedWithoutBlocking(path, [&] { GetParam().read(path); }), notRegular(path));
        EXPECT_EQ(engine_.renderWidth, 1024);
        EXPECT_EQ(engine_.modelFolder, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderOfNoRegularFile, testing::ValuesIn(kReaders));

}  // namespace
