/*
 * Checks how terminal input bytes become key strings, by pushing bytes into a decoder at given
 * times and taking keys until an empty string comes back. A table pairs byte strings with the keys
 * they must give, and each row is run whole, byte by byte and cut in two at every inner offset, so
 * the result may not depend on how the bytes arrived. The remaining tests pass their own
 * millisecond times to each call, which lets them probe the lone-Esc wait to the millisecond and
 * hold a sequence open for thousands of bytes.
 */
#include "platform/terminal/key_decoder.h"
#include "tests/support/pc_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

// An extended key text, by a short name for the dense tables below.
constexpr auto x = testing_support::extendedKey;

constexpr std::int64_t start = 1000;

// Pushes the pieces at one moment, taking keys after each, then lets the lone-Esc wait pass
// and takes what is left.
Keys decode(const std::vector<std::string_view>& pieces) {
    // A fresh decoder for each call, so bytes left over from one case or split cannot change the
    // next.
    platform::KeyDecoder decoder;
    Keys keys;
    const auto takeAll = [&](std::int64_t now) {
        // An empty string means that no key is ready now, so it ends the loop and can't itself
        // stand for a key.
        for (std::string key = platform::takeKey(decoder, now); !key.empty();
             key = platform::takeKey(decoder, now))
            keys.push_back(key);
    };
    for (const std::string_view piece : pieces) {
        platform::pushBytes(decoder, piece, start);
        // Taking here, with the clock still at start, asks for keys while a sequence may be half
        // read. A decoder that gave up its first bytes too early would show wrong keys in the
        // split runs.
        takeAll(start);
    }
    // Exactly the end of the wait, not past it. Only now can an unfinished start be settled:
    // "\033" becomes Esc, "\033O" becomes Alt+O, and "\033[" is dropped.
    takeAll(start + platform::loneEscapeMs);
    // Comparing keys alone would miss bytes still held back: "\033[" expects no keys, and would
    // also give none if it stayed pending.
    EXPECT_EQ(decoder.pending, "");
    return keys;
}

struct Case {
    const char* name;
    // A view, so the bytes must outlive the table. Literals do, and the overlong strings are
    // defined before the table because objects in one file are initialized in order. Bytes holding
    // a NUL need an explicit length, or the view would end at it.
    std::string_view bytes;
    // Empty where the whole input must be swallowed.
    Keys keys;
};

// Sequences longer than any key's, which must be dropped the same way however they are read.
const std::string overlongAfterEsc = "\033\033O" + std::string(40, '9') + "\033OA";
// Here '$' closes the sequence, as it does in the rxvt key "\033[2$", so the 'x' after it is a
// typed letter even though the 40 digits fit no key.
const std::string overlongDigits = "\033[" + std::string(40, '1') + "$x";
// '+' can neither continue nor end this sequence, so it cuts it off and is then read afresh as a
// key of its own.
const std::string overlongCutOff = "\033O" + std::string(40, ';') + "+";

// "\033" is Esc; octal escapes end after three digits, so "\0331" is Esc then '1'.
const Case cases[] = {
    // Ordinary keys
    {"letters and digits", "aZ9 ~", {"a", "Z", "9", " ", "~"}},
    {"enter, ctrl+j, tab", "\r\n\t", {"\r", "\n", "\t"}},
    {"ctrl+c is a key", "\003", {"\003"}},
    {"backspace as del", "\177", {"\b"}},
    {"backspace as ctrl+h", "\b", {"\b"}},
    {"nul dropped", std::string_view("\0a", 2), {"a"}},

    // Cursor keys, normal and application cursor mode
    {"arrows csi", "\033[A\033[B\033[C\033[D", {x(72), x(80), x(77), x(75)}},
    {"arrows ss3", "\033OA\033OB\033OC\033OD", {x(72), x(80), x(77), x(75)}},
    {"home end csi", "\033[H\033[F", {x(71), x(79)}},
    {"home end ss3", "\033OH\033OF", {x(71), x(79)}},
    {"home end vt220", "\033[1~\033[4~", {x(71), x(79)}},
    {"home end rxvt", "\033[7~\033[8~", {x(71), x(79)}},
    {"ins del pgup pgdn", "\033[2~\033[3~\033[5~\033[6~", {x(82), x(83), x(73), x(81)}},

    // Function keys
    {"f1-f4 ss3", "\033OP\033OQ\033OR\033OS", {x(59), x(60), x(61), x(62)}},
    {"f1-f5 vt220",
     "\033[11~\033[12~\033[13~\033[14~\033[15~",
     {x(59), x(60), x(61), x(62), x(63)}},
    {"f1-f5 linux", "\033[[A\033[[B\033[[C\033[[D\033[[E", {x(59), x(60), x(61), x(62), x(63)}},
    {"f6-f10", "\033[17~\033[18~\033[19~\033[20~\033[21~", {x(64), x(65), x(66), x(67), x(68)}},
    {"f11 f12", "\033[23~\033[24~", {x(133), x(134)}},

    // xterm modifiers
    {"ctrl arrows", "\033[1;5D\033[1;5C\033[1;5A\033[1;5B", {x(115), x(116), x(141), x(145)}},
    {"ctrl home end", "\033[1;5H\033[1;5F", {x(119), x(117)}},
    {"ctrl pgup pgdn", "\033[5;5~\033[6;5~", {x(132), x(118)}},
    {"ctrl del, alt ins", "\033[3;5~\033[2;3~", {x(147), x(162)}},
    {"alt arrows", "\033[1;3A\033[1;3B\033[1;3D\033[1;3C", {x(152), x(160), x(155), x(157)}},
    {"alt home end pgup pgdn",
     "\033[1;3H\033[1;3F\033[5;3~\033[6;3~",
     {x(151), x(159), x(153), x(161)}},
    {"shift arrow is the arrow", "\033[1;2A\033[1;2H", {x(72), x(71)}},
    {"modified f1-f4", "\033[1;2P\033[1;5Q\033[1;3S", {x(84), x(95), x(107)}},
    {"modified f5-f10", "\033[15;2~\033[21;5~\033[17;3~", {x(88), x(103), x(109)}},
    {"modified f11 f12",
     "\033[23;2~\033[24;2~\033[23;5~\033[24;5~\033[23;3~\033[24;3~",
     {x(135), x(136), x(137), x(138), x(139), x(140)}},
    {"ctrl beats shift, alt beats ctrl", "\033[1;6D\033[1;7D\033[1;9A", {x(115), x(155), x(152)}},
    {"modifier first, old xterm", "\033O5D\033[5C", {x(115), x(116)}},

    // rxvt
    {"rxvt shift arrows", "\033[a\033[b\033[c\033[d", {x(72), x(80), x(77), x(75)}},
    {"rxvt ctrl arrows", "\033Oa\033Ob\033Oc\033Od", {x(141), x(145), x(116), x(115)}},
    {"rxvt ctrl keys", "\033[7^\033[8^\033[5^\033[6^", {x(119), x(117), x(132), x(118)}},
    {"rxvt shift keys", "\033[2$\033[7$", {x(82), x(71)}},
    {"rxvt modified f keys", "\033[11^\033[23$\033[24@", {x(94), x(135), x(138)}},
    {"shifted f3-f10",
     "\033[25~\033[26~\033[28~\033[29~\033[31~\033[32~\033[33~\033[34~",
     {x(86), x(87), x(88), x(89), x(90), x(91), x(92), x(93)}},
    {"rxvt ctrl+shift f3", "\033[25^", {x(96)}},
    {"rxvt alt prefix", "\033\033[D\033\033OA\033\033[11~", {x(155), x(152), x(104)}},

    // Other keys
    {"shift+tab", "\033[Z", {x(15)}},
    {"keypad application mode", "\033OM\033Oj\033Op\033Ox\033OX", {"\r", "*", "0", "8", "="}},

    // Alt with a letter or digit
    {"alt letters by row",
     "\033q\033p\033a\033l\033z\033m",
     {x(16), x(25), x(30), x(38), x(44), x(50)}},
    {"alt shifted letter", "\033Q\033M", {x(16), x(50)}},
    {"alt digits - =", "\0331\0339\0330\033-\033=", {x(120), x(128), x(129), x(130), x(131)}},
    {"alt o alone", "\033O", {x(24)}},
    {"alt punctuation and controls dropped", "\033,\033/\033\r\033\177y", {"y"}},
    {"alt non-ascii dropped", "\033\303\251a", {"a"}},

    // Esc
    {"lone esc", "\033", {"\033"}},
    {"esc esc", "\033\033", {"\033", "\033"}},
    {"esc then alt letter", "\033\033x", {"\033", x(45)}},
    {"esc [ alone dropped", "\033[", {}},

    // Typed UTF-8
    {"e acute", "\303\251", {"\202"}},
    {"glyphs of the upper half", "\303\237\342\226\221\302\240", {"\341", "\260", "\377"}},
    {"pictures of control codes", "\342\230\272\342\214\202", {"\001", "\177"}},
    {"euro dropped", "\342\202\254a", {"a"}},
    {"emoji dropped", "\360\237\230\200", {}},
    {"c1 control dropped", "\302\233a", {"a"}},
    {"invalid bytes dropped", "\377a\200b\303c\355\240\200d", {"a", "b", "c", "d"}},

    // Unknown sequences are swallowed whole
    {"unknown tilde number", "\033[99~a", {"a"}},
    {"device attributes reply", "\033[?1;2ca", {"a"}},
    {"sgr mouse report", "\033[<0;10;5Ma", {"a"}},
    {"bracketed paste marks", "\033[200~hi\033[201~", {"h", "i"}},
    {"intermediate byte", "\033[1 qa", {"a"}},
    {"too many parameters", "\033[1;2;3A", {}},
    {"modifier out of range", "\033[1;99A", {}},
    {"huge number", "\033[99999999999999A", {}},
    {"unknown ss3", "\033OE\033Oz", {}},
    {"unknown linux", "\033[[Z", {}},
    {"keypad 5", "\033[E\033[G", {}},
    {"cut off by a control", "\033[1\r", {"\r"}},
    {"cut off by a sequence", "\033[1\033[A", {x(72)}},
    {"overlong after an Esc", overlongAfterEsc, {"\033", x(72)}},
    {"overlong digits ended by $", overlongDigits, {"x"}},
    {"overlong ss3 cut off", overlongCutOff, {"+"}},
};

TEST(KeyDecoder, DecodesEachCaseWholeByteByByteAndSplitAtEveryOffset) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode({c.bytes}), c.keys);

        std::vector<std::string_view> bytes;
        // One-byte views into the same storage; going by size rather than by a terminator keeps a
        // NUL byte as a piece.
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            bytes.push_back(c.bytes.substr(i, 1));
        EXPECT_EQ(decode(bytes), c.keys) << "byte by byte";

        // Both pieces are non-empty: "\033[A" is cut after 1 and after 2 bytes, and a one-byte
        // case has no split at all.
        for (std::size_t split = 1; split < c.bytes.size(); ++split)
            EXPECT_EQ(decode({c.bytes.substr(0, split), c.bytes.substr(split)}), c.keys)
                << "split at " << split;
    }
}

TEST(KeyDecoder, LoneEscIsDueOnceItsWaitHasPassed) {
    platform::KeyDecoder decoder;
    // -1 means that nothing is pending, so a caller has no time to wait for; 0, further down,
    // means that a key can be taken at once.
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 100), -1);
    platform::pushBytes(decoder, "\033", 100);
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 100), 25);
    // 24 ms after the Esc, one short of the wait: the Esc must stay pending and not be lost by
    // asking.
    EXPECT_EQ(platform::takeKey(decoder, 124), "");
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 124), 1);
    // The limit is inclusive: 100 + 25 = 125 already gives the key.
    EXPECT_EQ(platform::takeKey(decoder, 125), "\033");
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 125), -1);

    // A letter typed after the Esc was taken is a plain letter, not Alt with it.
    platform::pushBytes(decoder, "a", 130);
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 130), 0);
    EXPECT_EQ(platform::takeKey(decoder, 130), "a");
}

TEST(KeyDecoder, RestOfASequenceWithinTheWaitCompletesIt) {
    platform::KeyDecoder decoder;
    platform::pushBytes(decoder, "\033", 100);
    // Asking after 20 of the 25 ms must leave the Esc in place, or the "[A" that follows would be
    // typed as two characters.
    EXPECT_EQ(platform::takeKey(decoder, 120), "");
    platform::pushBytes(decoder, "[A", 120);
    // By 150 the wait has passed counting from either push, but a completed sequence is still one
    // arrow key and not an Esc with letters after it.
    EXPECT_EQ(platform::takeKey(decoder, 150), x(72));
    EXPECT_EQ(platform::takeKey(decoder, 150), "");
}

TEST(KeyDecoder, WaitCountsFromTheLastByte) {
    platform::KeyDecoder decoder;
    platform::pushBytes(decoder, "\033", 100);
    platform::pushBytes(decoder, "\033", 120);
    // 44 ms after the first Esc but only 24 after the second, which started the wait again;
    // counted from the first, a key would have been due at 125.
    EXPECT_EQ(platform::takeKey(decoder, 144), "");
    EXPECT_EQ(platform::msUntilKeyDue(decoder, 144), 1);
    EXPECT_EQ(platform::takeKey(decoder, 145), "\033");
    // One wait settles both: the second Esc comes out at the same moment, without 25 ms of its
    // own.
    EXPECT_EQ(platform::takeKey(decoder, 145), "\033");
}

TEST(KeyDecoder, EndlessSequenceStaysBoundedAndTypesNothing) {
    platform::KeyDecoder decoder;
    platform::pushBytes(decoder, "\033[", 0);
    std::size_t largest = 0;
    // 2000 rounds of 8 bytes make 16,000 bytes in one sequence. The time i / 10 goes up by 1 ms
    // every ten rounds and ends at 199, so the gap between pushes stays far below the lone-Esc
    // wait.
    for (int i = 0; i < 2000; ++i) {
        platform::pushBytes(decoder, "1;1;1;1;", i / 10);
        EXPECT_EQ(platform::takeKey(decoder, i / 10), "");
        // Measured after the take, so this is what the decoder keeps between calls.
        largest = std::max(largest, decoder.pending.size());
    }
    EXPECT_LE(largest, 64u);
    // 'A' ends the sequence, which has far too many parameters to be an arrow, and 'x' is the
    // first key after it. Getting "A" would mean the decoder forgot it was inside a sequence when
    // it discarded bytes; getting nothing would mean it missed the end.
    platform::pushBytes(decoder, "Ax", 200);
    EXPECT_EQ(platform::takeKey(decoder, 200), "x");
    EXPECT_EQ(platform::takeKey(decoder, 200), "");
}

} // namespace
