/*
 * Checks how the typed getters read a member of a parsed JSON object, what they return when it is
 * absent or does not convert, and what Parse refuses. With wraps a value as member "a" and sends
 * it through Parse, so most expectations cover the parser and a getter together. The engine log,
 * read through Logged, tells plain absence from a failed conversion.
 */
#include "core/JsonValueUtil.h"

#include "tests/support/EngineTest.h"

namespace JsonValueUtil {
namespace {

using JsonValueUtilTest = test::EngineTest;

Json With(const std::string& value) {
    return Parse("{\"a\":" + value + "}");
}

TEST_F(JsonValueUtilTest, ScalarsConvertOrFallBack) {
    const struct {
        const char* value;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
    } cases[] = {
        {"2.5", 2, 2.5f, true, "2.5"},
        {"3.5", 4, 3.5f, true, "3.5"},
        {"2147483648", -7, 2147483648.0f, true, "2147483648"},
        {"\" +12 \"", 12, 12, true, " +12 "},
        {"\"1.5\"", -7, 1.5f, true, "1.5"},
        {"\" fALSE\"", -7, -7, false, " fALSE"},
        {"false", 0, 0, false, "False"},
        {"null", 0, 0, false, ""},
    };
    // The fallbacks are chosen to show: a present null gives 0, false and an empty string, not -7
    // or "default". Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.value);
        const Json object = With(expected.value);
        EXPECT_EQ(GetInt(object, "a", -7), expected.asInt);
        EXPECT_EQ(GetFloat(object, "a", -7), expected.asFloat);
        EXPECT_EQ(GetBool(object, "a", true), expected.asBool);
        EXPECT_EQ(GetString(object, "a", "default"), expected.asString);
    }
}

TEST_F(JsonValueUtilTest, AbsenceIsSilentAndFailureIsLogged) {
    EXPECT_EQ(GetInt(Json(), "a", 3), 3);
    EXPECT_EQ(GetString(With("1"), "b", std::nullopt), std::nullopt);
    EXPECT_TRUE(GetList(With("{}"), "a").is_null());
    EXPECT_EQ(GetIntList(With("[]"), "a"), std::nullopt);
    // 4294967298 is 2^32 + 2, and the list keeps 2 without logging.
    EXPECT_EQ(GetIntList(With("[1, 4294967298]"), "a"), (std::vector{1, 2}));
    EXPECT_FALSE(Logged(" stack:"));

    EXPECT_EQ(GetIntList(With("[1, 2.5]"), "a"), std::nullopt);
    EXPECT_EQ(GetVector3(With(R"({"x": 1, "y": 2})"), "a"), engine::Vec3(1, 2, 0));
    EXPECT_TRUE(Logged(" stack:"));
}

TEST_F(JsonValueUtilTest, FloatsAreWrittenShortAndEndlessNestingIsRefused) {
    EXPECT_EQ(ToObject(engine::Vec2(0.1f, -2)).dump(), R"({"x":0.1,"y":-2.0})");
    EXPECT_TRUE(Parse(std::string(100000, '[') + std::string(100000, ']')).is_null());
    // The first string is one escaped backslash and ends there, so the brackets after it count as
    // nesting, 201 deep. In the next input the escaped quote keeps the string open, and its 200
    // brackets are mere text.
    EXPECT_TRUE(Parse(R"(["\\",)" + std::string(200, '[') + std::string(201, ']')).is_null());
    EXPECT_TRUE(Parse(R"(["\")" + std::string(200, '[') + R"("])").is_array());
    EXPECT_TRUE(Parse("[1e999]").is_null());
}

} // namespace
} // namespace JsonValueUtil
