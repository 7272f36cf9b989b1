#include "os/field_reader.hpp"

#include "os/error.hpp"

namespace os {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr char kQuote = '"';
constexpr char kCR = '\r';
constexpr char kLF = '\n';

// A field that starts with a quote once trimmed is the text between that quote and the next.
std::string unquoteTrimmed(const std::string& text) {
    const std::size_t close = text.find(kQuote, 1);
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

}  // namespace

FieldReader::FieldReader(std::string bytes) : bytes_(std::move(bytes)) {
    const std::size_t eof = bytes_.find(kEndOfFile);
    if (eof != std::string::npos) bytes_.resize(eof);
}

void FieldReader::skipSpaces() {
    while (at(' ')) ++pos_;
}

void FieldReader::consumeLineEnd() {
    ++pos_;
    if (at(kLF)) ++pos_;
}

std::string FieldReader::readField() {
    skipSpaces();
    if (atEnd()) throw Error(msg::kInputPastEnd);
    return at(kQuote) ? readQuoted() : readUnquoted();
}

std::string FieldReader::readQuoted() {
    ++pos_;  // the opening quote
    std::string field;
    while (!atEnd() && !at(kQuote)) {
        if (bytes_[pos_] != '\0') field += bytes_[pos_];
        ++pos_;
    }
    if (atEnd()) return field;
    ++pos_;  // the closing quote
    skipSpaces();
    if (at(',')) {
        ++pos_;
    } else if (at(kCR)) {
        consumeLineEnd();
    }
    // Any other byte stays in place and starts the next field.
    return field;
}

std::string FieldReader::readUnquoted() {
    std::string text;
    bool afterLineFeeds = false;  // a CR right after a run of LFs is dropped with them
    while (!atEnd()) {
        const char c = bytes_[pos_];
        if (c == ',') {
            ++pos_;
            break;
        }
        if (c == kCR && !afterLineFeeds) {
            consumeLineEnd();
            break;
        }
        ++pos_;
        afterLineFeeds = c == kLF;
        if (c != kLF && c != kCR && c != '\0') text += c;
    }

    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(' ') + 1);
    return text.front() == kQuote ? unquoteTrimmed(text) : text;
}

}  // namespace os
