/*
 * Feeds byte strings to os::FieldReader and compares the fields it returns with a table. Each row
 * gets its own reader, which keeps its place between reads, so what a read gives depends on where
 * the one before stopped. A read that throws goes into the result list as a marker, so that values
 * and failures are checked in one comparison, before the end-of-data state.
 */
#include "os/field_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/error.hpp"

namespace {

using namespace std::string_literals;

// "!" stands for a read that fails with "Input past end of file".
constexpr const char* kPastEnd = "!";

struct FieldCase {
    const char* name;
    // Rows with a NUL inside need the s suffix: built from a plain literal, the string would stop
    // at the first NUL and the row would test less than it shows.
    std::string bytes;
    std::vector<std::string> fields;  // read one after the other
    // Checked once, after the listed reads. For a\r\r\n the single read takes "a" and the first
    // CR, so CR LF remains and this is false.
    bool atEndAfter;
};

std::vector<FieldCase> fieldCases() {
    return {
        {"comma separated row with CR LF", "MOD,play %F,x\r\n", {"MOD", "play %F", "x"}, true},
        {"row without line end", "MOD,play,x", {"MOD", "play", "x"}, true},
        {"CR alone ends a field", "a\rb", {"a", "b"}, true},
        {"quoted keeps commas and spaces", "\"pl -q, %F\"  ,c", {"pl -q, %F", "c"}, true},
        {"quoted keeps tabs and line ends", "\"a\r\n\tb\"", {"a\r\n\tb"}, true},
        {"quoted drops NUL", "\"a\0b\""s, {"ab"}, true},
        {"quoted ended by end of file", "\"abc", {"abc"}, true},
        {"byte after closing quote starts next field", "\"ab\"cd,e", {"ab", "cd", "e"}, true},
        {"spaces and CR LF after closing quote", "\"ab\"  \r\nc", {"ab", "c"}, true},
        {"LF after closing quote is dropped", "\"a\"\n\"b\"", {"a", "b"}, true},
        {"empty quoted field", "\"\",x", {"", "x"}, true},
        {"leading blanks and tabs trimmed, trailing tab kept",
         "  \t a b \t  ,x",
         {"a b \t", "x"},
         true},
        {"LF alone joins lines", "a,b\nc,d", {"a", "bc", "d"}, true},
        {"CR after LF is dropped", "a\n\rb,c", {"ab", "c"}, true},
        {"one CR after a run of LFs is dropped", "a\n\n\rb", {"ab"}, true},
        {"second CR after LF ends the field", "a\n\r\rb", {"a", "b"}, true},
        {"unquoted drops NUL", "a\0b,c"s, {"ab", "c"}, true},
        {"quote after tab: up to the next quote", "\t\"ab\"cd", {"ab"}, true},
        {"quote after tab: up to its end", "\t\"x,y", {"x", "y"}, true},
        {"empty fields", ",,", {"", "", kPastEnd}, true},
        {"0x1A ends the file", "a,b\x1A,c", {"a", "b", kPastEnd}, true},
        {"empty file", "", {kPastEnd}, true},
        {"only 0x1A", "\x1A abc", {kPastEnd}, true},
        {"only spaces", "   ", {kPastEnd}, true},
        {"empty line gives one empty field", "a\r\n\r\n", {"a", "", kPastEnd}, true},
        {"a remaining space is not the end", "a\r\n ", {"a"}, false},
        {"a remaining CR LF is not the end", "a\r\r\n", {"a"}, false},
    };
}

class FieldRules : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldRules, ReadsFieldsInOrder) {
    const FieldCase& c = GetParam();
    os::FieldReader reader(c.bytes);
    std::vector<std::string> got;
    // The expected list sets the number of reads, not atEnd(), so a row can ask for one past the
    // end: ",," gives two empty fields, then the failure.
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        try {
            got.push_back(reader.readField());
        } catch (const os::Error& e) {
            EXPECT_STREQ(e.what(), "Input past end of file");
            got.push_back(kPastEnd);
        }
    }
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(reader.atEnd(), c.atEndAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldRules, testing::ValuesIn(fieldCases()),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs distinct names, so two rows must not differ in punctuation
                             // alone.
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
