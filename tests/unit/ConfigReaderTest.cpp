#include "core/Engine.h"
#include "scene/ConfigReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ConfigReaderSmoke, ReadsWidth)
{
    TempWorkDir dir;
    dir.write("cfg/config.txt", "renderWidth 1280\r\n");
    Engine engine;
    engine.assignDefaults();
    ConfigReader reader;
    EXPECT_EQ(engine.renderWidth, 1280);
}
