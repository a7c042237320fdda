/*
 * Writes resource tables and reads them back through the framed file format, then gives the reader
 * properly framed files whose counts or lengths are wrong.
 */
#include "io/ResourceTable.h"

#include "io/ABinaryWriter.h"
#include "io/Utility.h"
#include "tests/support/GraphicsTest.h"

using ResourceTableTest = test::GraphicsTest;

TEST_F(ResourceTableTest, StringsAndPixelsReadBack) {
    const engine::Image image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
    const auto written = MakeRef<ResourceTable>();
    written->strings() = {{"shader", "hair"}, {"tint", "blond"}};
    written->SetTexture("strands", engine::Create<engine::Texture2D>(image));

    auto read = ABase::Utility::ReadFromFileBytes<ResourceTable>(ABase::Utility::WriteToDataChunk(*written));
    const auto texture = read->GetTexture("strands");
    EXPECT_EQ(read->strings(), written->strings());
    EXPECT_EQ(texture->GetImage().rgba, image.rgba);
    // The texture lives only as long as the table that was read: without it, the handle held here
    // must turn false.
    read = nullptr;
    EXPECT_FALSE(texture);
}

TEST_F(ResourceTableTest, CountsAndLengthsThatTheFileCannotHoldAreRefused) {
    // Each row has one wrong number: the count of strings, the count of textures, or the length
    // behind the texture's name. The last row promises 2147483647 bytes where none follow.
    const std::array<std::int32_t, 3> cases[] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, -1}, {0, 1, 0x7FFFFFFF}};
    for (const auto& [strings, textures, length] : cases) {
        const auto stream = MakeRef<AIO::Stream>();
        AIO::ABinaryWriter writer(*stream);
        writer.BeginFile("restbl__", 0);
        writer.Write(strings);
        writer.Write(textures);
        writer.WriteObsolete("name");
        writer.Write(length);
        writer.EndFile();
        writer.Close();
        EXPECT_THROW(ABase::Utility::ReadFromFileBytes<ResourceTable>(*stream), engine::FormatError);
    }
}
