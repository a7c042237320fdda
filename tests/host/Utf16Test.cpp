/*
 * Holds the conversions between UTF-16 and UTF-8 to fixed pairs and to malformed input.
 * Well-formed text must convert exactly in both directions, while units or bytes that form no
 * character must come out as U+FFFD and leave their neighbours intact.
 */
#include "java/jni/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

// Both directions of each row hold.
const Conversion kBothWays[] = {
    {"ascii", u"{\"a\":1}", "{\"a\":1}"},
    {"two bytes", u"\u00e9", "\xC3\xA9"},
    {"three bytes", u"\u4e2d\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"a surrogate pair is one character of four bytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"the last plane's last character", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
};

TEST(Utf16, ConvertsEveryPlaneBothWays) {
    for (const Conversion& row : kBothWays) {
        EXPECT_EQ(utf16::ToUtf8(row.utf16), row.utf8) << row.name;
        EXPECT_EQ(utf16::FromUtf8(row.utf8), row.utf16) << row.name;
    }
}

TEST(Utf16, ReplacesWhatIsNoCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(utf16::ToUtf8(u"a\xD83D"), "a" + replacement) << "a high surrogate at the end";
    EXPECT_EQ(utf16::ToUtf8(u"\xD83Dx"), replacement + "x") << "a high surrogate before another unit";
    EXPECT_EQ(utf16::ToUtf8(u"\xDE00"), replacement) << "a low surrogate alone";

    const std::pair<const char*, std::string> bytes[] = {
        {"a byte that starts nothing", "\xFF"},
        {"a continuation alone", "\x80"},
        {"a sequence cut short", "\xE4\xB8"},
        {"an overlong NUL", "\xC0\x80"},
        {"an encoded surrogate, as modified UTF-8 writes a pair's half", "\xED\xA0\xBD"},
        {"past the last plane", "\xF4\x90\x80\x80"},
    };
    for (const auto& [name, text] : bytes) {
        // The brackets show that a bad sequence swallows neither neighbour: after "\xE4\xB8" the
        // ">" must not be taken for the missing third byte.
        const std::u16string converted = utf16::FromUtf8("<" + text + ">");
        // At least one character must stand between the brackets. How many replacements one bad
        // sequence gives is left open, so the last check only demands that nothing else is there.
        ASSERT_GE(converted.size(), 3U) << name;
        EXPECT_EQ(converted.front(), u'<') << name;
        EXPECT_EQ(converted.back(), u'>') << name;
        EXPECT_EQ(converted.substr(1, converted.size() - 2).find_first_not_of(u'\uFFFD'), std::u16string::npos) << name;
    }
}

} // namespace
