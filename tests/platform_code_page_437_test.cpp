/*
 * Checks the conversions among code page 437 codes, Unicode characters and UTF-8 bytes. Each code
 * from 1 goes to its glyph and back, then glyphs are compared with literals and with iconv, which
 * do not depend on that table. The UTF-8 cases encode and decode at the edges of each length, then
 * give the decoder bad and cut-off bytes, which its length result tells apart.
 */
#include "platform/terminal/code_page_437.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

TEST(CodePage437, EveryCodeRoundTripsThroughItsGlyph) {
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = platform::glyphOf(static_cast<std::uint8_t>(code));
        EXPECT_EQ(platform::codeOf(glyph), code) << "code " << code;
    }
    // Code 0 is drawn blank, and the blank belongs to code 32.
    EXPECT_EQ(platform::glyphOf(0), U' ');
    EXPECT_EQ(platform::codeOf(U' '), 32);
}

TEST(CodePage437, GlyphsAtTheEdgesOfEachRange) {
    const std::pair<int, char32_t> cases[] = {
        {1, U'☺'},   {8, U'◘'},   {17, U'◄'},  {24, U'↑'},  {27, U'←'},
        {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'}, {127, U'⌂'},
        {128, U'Ç'}, {130, U'é'}, {158, U'₧'}, {176, U'░'}, {196, U'─'},
        {219, U'█'}, {224, U'α'}, {225, U'ß'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (const auto& [code, glyph] : cases)
        EXPECT_EQ(platform::glyphOf(static_cast<std::uint8_t>(code)), glyph) << "code " << code;
}

// The printable codes checked against the C library's own converter, so that a wrong glyph
// cannot hide behind a round trip through the same table.
TEST(CodePage437, PrintableCodesAgreeWithTheCLibrarysConverter) {
    // Naming the byte order keeps a byte-order mark out of the output, which has room for one
    // character of four bytes.
    const iconv_t converter = ::iconv_open("UTF-32LE", "IBM437");
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
    for (int code = 32; code < 256; ++code) {
        if (code == 127) continue; // a control to the converter, the house glyph here
        char in = static_cast<char>(code);
        char out[4] = {};
        char* inAt = &in;
        char* outAt = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(::iconv(converter, &inAt, &inLeft, &outAt, &outLeft),
                  static_cast<std::size_t>(-1))
            << code;
        // Plain char may be signed: without the step through unsigned char, 0x91 would widen to
        // 0xFFFFFF91 and flood the higher bytes. Code 176 comes out as 91 25 00 00, which joins to
        // U+2591.
        const auto byte = [&](int i) {
            return static_cast<char32_t>(static_cast<unsigned char>(out[i]));
        };
        const char32_t expected = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        EXPECT_EQ(platform::glyphOf(static_cast<std::uint8_t>(code)), expected) << "code " << code;
    }
    ::iconv_close(converter);
}

TEST(CodePage437, CharactersOutsideTheCodePageHaveNoCode) {
    // A control character has no code although the code of the same number draws a glyph: 27
    // belongs to the left arrow, not to U+001B.
    for (const char32_t c :
         {U'\0', U'\x01', U'\x1b', U'\x7f', U'€', U'β', U'\uFFFD', U'\U0001F600'})
        EXPECT_EQ(platform::codeOf(c), std::nullopt) << "U+" << std::hex << unsigned(c);
}

TEST(CodePage437, Utf8EncodesAndDecodesAtEveryLengthBoundary) {
    const std::pair<char32_t, std::string_view> cases[] = {
        {0x41, "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& [c, bytes] : cases) {
        std::string out;
        platform::appendUtf8(out, c);
        EXPECT_EQ(out, bytes);
        const platform::Utf8Char decoded = platform::decodeUtf8(bytes);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.character, c);
        EXPECT_EQ(decoded.length, bytes.size());
    }
}

TEST(CodePage437, MalformedUtf8IsOneInvalidByteAndUnfinishedUtf8WaitsForMore) {
    // Stray continuation bytes, overlong forms, a surrogate (ED A0 80 is U+D800), values past
    // U+10FFFF and sequences broken by a letter. Length 1 lets a caller step over the bad byte and
    // go on.
    for (const std::string_view bytes :
         {"\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xe0\x80\x80", "\xed\xa0\x80",
          "\xf0\x80\x80\x80", "\xf4\x90\x80\x80", "\xf5\x80", "\xff", "\xc3\x41", "\xe2\x82\x41"}) {
        const platform::Utf8Char decoded = platform::decodeUtf8(bytes);
        EXPECT_FALSE(decoded.valid);
        EXPECT_EQ(decoded.length, 1u);
    }
    // Length 0 asks for more bytes: E2 82 could still become the euro sign with AC. Empty input
    // gives 0 as well, so a decoding loop has to stop there.
    for (const std::string_view bytes : {"", "\xc3", "\xe2\x82", "\xf0\x9f\x98"})
        EXPECT_EQ(platform::decodeUtf8(bytes).length, 0u);
}

} // namespace
