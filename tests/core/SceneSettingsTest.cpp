/*
 * Checks the seeded random sequence and the table of named fields that copies JSON settings into a
 * struct. Fields binds names to members of Piece, and Apply walks the given settings, converting
 * each to the type of its member and throwing a FormatError that names the trouble. The tests
 * compare the struct before and after, or look for the reason in the message.
 */
#include "core/SettingFields.h"
#include "core/UniformRandom.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Vec3;
using testing::HasSubstr;

TEST(UniformRandomTest, FollowsTheStandardSequenceOfItsSeed) {
    // The published first outputs of SplitMix64 from a state of zero, as 53-bit fractions.
    UniformRandom random(0);
    // The shift drops 11 of 64 bits, and the divisor is 2^53, so the quotient is exact and stays
    // below 1.
    for (const std::uint64_t bits : {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL})
        EXPECT_EQ(random.next(), static_cast<double>(bits >> 11U) / 9007199254740992.0);
}

TEST(UniformRandomTest, StaysInTheUnitIntervalAndIsEvenlySpread) {
    UniformRandom random(12345);
    std::array<int, 10> tenths{};
    for (int i = 0; i < 100000; ++i) {
        const double value = random.next();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ++tenths.at(static_cast<std::size_t>(value * 10));
    }
    // A tenth expects 10000 hits with a standard deviation of about 95, so 400 allows more than
    // four deviations. The seed is fixed, so the outcome does not vary between runs.
    for (const int count : tenths)
        EXPECT_NEAR(count, 10000, 400);
}

enum class Ratio { Full, Half };

struct Piece {
    bool open = false;
    int count = 1;
    float radius = 0.1f;
    Ratio ratio = Ratio::Full;
    Vec3 offset{0};
};

const SettingFields<Piece>& Fields() {
    // Built on first use and never destroyed, so the reference stays valid until the process ends.
    static const auto& kFields = *new SettingFields<Piece>(SettingFields<Piece>()
                                                               .with("open", &Piece::open)
                                                               .with("count", &Piece::count)
                                                               .with("radius", &Piece::radius)
                                                               .with("ratio", &Piece::ratio)
                                                               .with("offset", &Piece::offset));
    return kFields;
}

TEST(SettingFieldsTest, SetOnlyTheNamedFields) {
    Piece piece;
    // An enum is given by its number, so 1 is Ratio::Half, and a float member also takes a whole
    // number such as 2.
    Fields().Apply(piece, Json::parse(R"({"open": true, "radius": 2, "ratio": 1, "offset": [1, 2.5, -3]})"), "Piece");
    EXPECT_TRUE(piece.open);
    EXPECT_EQ(piece.count, 1);
    EXPECT_EQ(piece.radius, 2);
    EXPECT_EQ(piece.ratio, Ratio::Half);
    EXPECT_EQ(piece.offset, Vec3(1, 2.5f, -3));
    // An empty object changes nothing: radius keeps the 2 set above and does not return to its
    // default of 0.1.
    Fields().Apply(piece, Json::object(), "Piece");
    EXPECT_EQ(piece.radius, 2);
}

TEST(SettingFieldsTest, RefuseUnknownNamesAndValuesOfAnotherType) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"radiu": 1})", "no setting \"radiu\""},
        {R"({"open": 1})", "Piece.open is true or false"},
        {R"({"count": 1.5})", "Piece.count is a whole"},
        {R"({"ratio": "Half"})", "Piece.ratio is a whole"},
        {R"({"radius": "1"})", "Piece.radius is a number"},
        {R"({"offset": [1, 2]})", "list of 3 numbers"},
        {R"([])", "are an object"},
    };
    for (const auto& [settings, reason] : cases) {
        Piece piece;
        try {
            Fields().Apply(piece, Json::parse(settings), "Piece");
            // Reached only when Apply accepts the settings; an exception of another type leaves
            // the loop and fails the test as well.
            ADD_FAILURE() << settings;
        } catch (const engine::FormatError& error) {
            EXPECT_THAT(error.what(), HasSubstr(reason)) << settings;
        }
    }
}

} // namespace
