// Framed files and the streams under them: a record whose body is a list of fields of every kind, each chosen by the
// byte before it, so that the mutations pick which reads happen.
#include "tessil/io/BinaryReader.h"
#include "tests/fuzz/Seal.h"

namespace {

using namespace tessil;

void LoadSealed(fuzz::Bytes file);

class Record final : public Serializable {
public:
    static constexpr FileTag kTag = MakeTag("record");

    FileTag tag() const override { return kTag; }
    uint32_t latestVersion() const override { return 0; }
    void WriteBody(BinaryWriter&) const override {}

    void ReadBody(BinaryReader& reader, uint32_t) override {
        while (reader.ok() && reader.bytesLeft() > 0)
            ReadField(reader);
    }

private:
    static void ReadField(BinaryReader& reader) {
        switch (reader.Read<uint8_t>() % 10) {
        case 0: reader.Read<uint16_t>(); break;
        case 1: reader.Read<uint32_t>(); break;
        case 2: reader.Read<uint64_t>(); break;
        case 3: reader.ReadArray<float>(); break;
        case 4: reader.ReadString(); break;
        case 5: reader.ReadObsoleteString(); break;
        case 6: reader.ReadArray<uint64_t>(); break;
        case 7:
            // A whole file inside the file, as archives hold them: sealed too, since the outer CRC covers it as it
            // was mutated.
            if (const Ptr<DataChunk> chunk = reader.ReadChunk())
                LoadSealed(chunk->storage().ReadAll());
            break;
        case 8:
            if (reader.ReadBool()) {
                Record nested;
                reader.ReadObject(nested);
            }
            break;
        default: reader.ReadBool();
        }
    }
};

/// Reads `file` as a record, whatever tag, lengths and CRC it came with.
void LoadSealed(fuzz::Bytes file) {
    if (file.size() >= FrameHead::kSize)
        std::ranges::copy(Record::kTag, file.begin() + 8);
    fuzz::SealFrame(file);
    Record record;
    Load(record, DataChunk(std::move(file)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadSealed(fuzz::Bytes(data, data + size));
    return 0;
}
