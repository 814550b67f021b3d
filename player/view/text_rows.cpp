/*
 * Turns keys into changes of one TextRows value, and that value into a title and rows for the
 * screen. takeTextRowsKey moves the scroll and the first channel without checking either against
 * the song. textRowsOf then has songTextPage or patternView bring them into range and stores the
 * result back, so drawing also changes the state. It yields the words for any pane but the
 * pattern.
 */
#include "player/view/text_rows.h"

#include "platform/terminal/scan_codes.h"
#include "player/view/pattern_view.h"

namespace player {

namespace {

std::string titleOf(SongText text) {
    switch (text) {
    case SongText::message:
        return "Message";
    case SongText::instruments:
        return "Instruments";
    case SongText::samples:
        return "Samples";
    }
    return {};
}

// "  page 2 of 3": where the rows stand in text that does not show at once; the message's
// last page, which may begin anywhere, counts as the last.
std::string placeOf(const SongTextPage& page, int rows) {
    // Returning here also skips the divisions below, which need rows above 0. With 20 rows and a
    // lastScroll of 45 there are 45 / 20 + 1 + 1 = 4 pages; scroll 20 is page 2, and scroll 45
    // rounds up to page 4.
    if (page.lastScroll == 0) return {};
    return "  page " + std::to_string((page.scroll + rows - 1) / rows + 1) + " of " +
           std::to_string(page.lastScroll / rows + (page.lastScroll % rows != 0) + 1);
}

// A pane's key: that pane, or the words again when it is shown.
void togglePane(TextRows& shown, RowsPane pane) {
    // Text and scroll stay as they are, so closing a pane returns to the same place in the words.
    shown.pane = shown.pane == pane ? RowsPane::words : pane;
}

void showWords(TextRows& shown, std::optional<SongText> text) {
    shown.pane = RowsPane::words;
    shown.text = text;
    shown.scroll = 0;
}

// Tab: through the words the module has, then the list and the info, then the words again.
void nextPane(TextRows& shown, const SongInfo& info, bool listed) {
    const std::vector<SongText> texts = songTextsOf(info);
    // The test for no text comes first because back() on an empty vector is undefined; a text that
    // is set must therefore come from this same info.
    const bool lastWords = !shown.text || *shown.text == texts.back();
    switch (shown.pane) {
    case RowsPane::pattern:
        showWords(shown, shown.text ? std::optional(nextSongText(info, *shown.text)) : std::nullopt);
        return;
    case RowsPane::words:
        if (!lastWords)
            showWords(shown, nextSongText(info, *shown.text));
        else
            shown.pane = listed ? RowsPane::list : RowsPane::info;
        return;
    case RowsPane::list:
        shown.pane = RowsPane::info;
        return;
    case RowsPane::info:
        showWords(shown, shown.text ? std::optional(texts.front()) : std::nullopt);
        return;
    }
}

} // namespace

TextRows firstTextRows(const SongInfo& info) {
    TextRows shown;
    const std::vector<SongText> texts = songTextsOf(info);
    if (!texts.empty()) shown.text = texts.front();
    return shown;
}

TextRows textRowsForSong(const TextRows& shown, const SongInfo& info) {
    TextRows rows = firstTextRows(info);
    // The pattern is not carried over: a new song falls back to its words, and to channel 0.
    if (shown.pane == RowsPane::list || shown.pane == RowsPane::info) rows.pane = shown.pane;
    return rows;
}

bool takeTextRowsKey(TextRows& shown, const SongInfo& info, const std::string& key, int rows,
                     bool listed) {
    if (key == "v" || key == "V") {
        togglePane(shown, RowsPane::pattern);
    } else if ((key == "e" || key == "E") && listed) {
        togglePane(shown, RowsPane::list);
    } else if (key == "\t") {
        nextPane(shown, info, listed);
    } else if (key == "[") {
        --shown.firstChannel;
    } else if (key == "]") {
        ++shown.firstChannel;
    } else if (platform::scanCodeOf(key) == platform::scanPageDown) {
        // Counts even while another pane hides the words; an overshoot stays until textRowsOf next
        // lays them out.
        shown.scroll += rows;
    } else if (platform::scanCodeOf(key) == platform::scanPageUp) {
        shown.scroll -= rows;
    } else {
        // Also reached by E when there is no list.
        return false;
    }
    return true;
}

bool showsPattern(const TextRows& shown) {
    return shown.pane == RowsPane::pattern;
}

TextRowsShown textRowsOf(TextRows& shown, const EngineSnapshot& song, int rows, int width) {
    TextRowsShown text;
    if (!song.info) return text;
    const SongInfo& info = *song.info;
    if (shown.pane == RowsPane::pattern) {
        const PatternView view =
            patternView(song.pattern, info.channels, shown.firstChannel, width);
        shown.firstChannel = view.firstChannel;
        // Channels count from 0 inside and from 1 on screen: firstChannel 4 with 4 shown reads
        // "channels 5-8".
        text.title = "Pattern " + std::to_string(song.position.pattern) + "  channels " +
                     std::to_string(view.firstChannel + 1) + "-" +
                     std::to_string(view.firstChannel + view.channelsShown) + " of " +
                     std::to_string(info.channels);
        text.rows = view.rows;
        text.markedRow = view.playingRow;
        return text;
    }
    if (!shown.text) return text;
    const SongTextPage page = songTextPage(info, *shown.text, shown.scroll, rows, width);
    // Without this, PgDn at the end (45 + 20 = 65) would make the next PgUp land on 45 again
    // instead of 25.
    shown.scroll = page.scroll;
    text.title = titleOf(*shown.text) + placeOf(page, rows);
    text.rows = page.rows;
    return text;
}

} // namespace player
