/*
 * Places the letters of a label in three passes that work on the Label's own fields.
 * createStringSprites walks the text with a pen and records each code unit it reaches under its
 * index in the text. multilineText reads those entries to decide where lines break and writes a
 * new text; the entries then no longer fit the text, so the letters have to be placed again.
 * alignText belongs last, because it shifts final positions within the final width. Text and
 * entries share one index, so a line feed takes up an entry as well.
 */
#include "2d/LabelTextFormatter.h"

#include <algorithm>

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "runtime/Director.h"

namespace kite {

namespace {

void trimTrailingSpace(std::u16string& text)
{
    while (!text.empty() && StringUtils::isUnicodeSpace(text.back()))
        text.pop_back();
}

bool holdsOtherThanSpace(const std::u16string& text)
{
    // Tests for the plain space alone: a tab or a line feed counts as something else.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c != u' '; });
}

// Names the character by its code point: a surrogate pair as one, its low half not again.
void warnMissingGlyph(const std::u16string& text, size_t at)
{
    const char32_t unit = text[at];
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (low && at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF)
        return;
    // A pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A lone half is reported by its own value.
    char32_t point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
        point = 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    log("WARNING: can't find letter definition in font file for letter: U+%04X", static_cast<unsigned>(point));
}

} // namespace

bool LabelTextFormatter::createStringSprites(Label* label)
{
    // Cleared before the early return, so an empty text leaves no letters counted as shown.
    label->_shownLetterCount = 0;
    const int length = label->getStringLength();
    if (length < 1)
        return false;

    FontAtlas* atlas = label->_fontAtlas;
    const float lineHeight = label->_lineHeight;
    const float scale = Director::getInstance()->getContentScaleFactor();
    float totalHeight = lineHeight * static_cast<float>(label->_lineCount);

    // In pixels with y growing upwards: penY is the top of the current line and falls by one line
    // height at each line feed.
    float penY = totalHeight;
    if (label->_labelHeight > 0) {
        const float box = label->_labelHeight * scale;
        const float unclipped = totalHeight;
        // Text taller than the box is cut to whole lines. With a box of 100 and five lines of 30,
        // the total drops from 150 to 90, and the pen starts at 100 for TOP, 95 for CENTER and 90
        // for BOTTOM.
        if (totalHeight > box && lineHeight > 0)
            totalHeight = lineHeight * static_cast<float>(static_cast<int>(box / lineHeight));
        switch (label->_verticalAlignment) {
        case TextVAlignment::TOP:
            penY = box;
            break;
        case TextVAlignment::CENTER:
            penY = (box + totalHeight) / 2;
            break;
        case TextVAlignment::BOTTOM:
            penY = totalHeight;
            break;
        default:
            penY = unclipped;
            break;
        }
    }
    float penX = 0;

    const bool clip = label->_fontKind == Label::LabelFontKind::FREETYPE_FONT && label->_clipMarginEnabled;
    float clipTop = 0;
    float clipBottom = 0;
    bool lineStart = true;
    int lineIndex = 0;
    float longestLine = 0;
    int advance = 0;
    FontLetterDefinition definition;
    const std::u16string text = label->_utf16Text;

    for (int i = 0; i < length; ++i) {
        const char16_t c = text[static_cast<size_t>(i)];
        int offsetX = -1;
        int offsetY = -1;
        advance = -1;
        if (atlas && atlas->getLetterDefinitionForChar(c, definition)) {
            offsetX = static_cast<int>(definition.offsetLeft);
            offsetY = static_cast<int>(definition.offsetTop);
            advance = definition.advance;
        } else {
            definition.drawable = false;
        }

        if (c == u'\n') {
            label->recordPlaceholderInfo(i);
            penY -= lineHeight;
            // Stops when the next line would reach below the bottom: from 90 with lines of 30 the
            // pen goes to 60, 30 and then 0, so three lines are placed and the rest of the text
            // gets no entries.
            if (penY < lineHeight)
                break;
            ++lineIndex;
            lineStart = true;
            penX = 0;
            continue;
        }

        if (clip && definition.cellHeight > 0) {
            // clipBottom starts afresh on each line, so after the loop it holds the smallest gap
            // of the last line that had a measurable letter. clipTop is gathered on the first line
            // only.
            if (lineStart) {
                clipBottom = static_cast<float>(definition.bottomGap);
                if (lineIndex == 0)
                    clipTop = static_cast<float>(offsetY);
                lineStart = false;
            } else {
                clipBottom = std::min(clipBottom, static_cast<float>(definition.bottomGap));
                if (lineIndex == 0)
                    clipTop = std::min(clipTop, static_cast<float>(offsetY));
            }
        }

        const float kerning = i < label->_kerningsCount ? static_cast<float>(label->_kernings[i]) : 0.0f;
        const Vec2 position((penX + static_cast<float>(offsetX) + kerning) / scale,
                            (penY - static_cast<float>(offsetY)) / scale);
        // A letter that cannot be recorded does not move the pen, so it leaves no gap.
        if (!label->recordLetterInfo(position, definition, i)) {
            warnMissingGlyph(text, static_cast<size_t>(i));
            continue;
        }
        const float end = penX + kerning + static_cast<float>(advance);
        // Measured before the additional kerning is added, so the spacing after a line's last
        // letter does not widen the content.
        longestLine = std::max(longestLine, end);
        penX = end + label->_additionalKerning;
    }

    const float lastWidth = definition.cellWidth * scale;
    float width = longestLine;
    // The last glyph may be drawn wider than its advance. With a longest line of 100, an advance
    // of 10 and a cell of 14, the width becomes 104, so the glyph's edge stays inside.
    if (static_cast<float>(advance) < lastWidth)
        width = longestLine - static_cast<float>(advance) + lastWidth;
    float height = label->_labelHeight > 0 ? label->_labelHeight * scale : totalHeight;

    if (clip) {
        // The trimmed margin is cut to whole points: at scale 2, a top of 3 and a bottom of 4 give
        // 7 / 2 = 3 points, or 6 pixels. The letters then move down by the bottom gap, here 2
        // points.
        height -= scale * static_cast<float>(static_cast<int>((clipTop + clipBottom) / scale));
        for (int i = 0; i < label->_shownLetterCount; ++i)
            label->_letters[static_cast<size_t>(i)].origin.y -= clipBottom / scale;
    }
    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

bool LabelTextFormatter::multilineText(Label* label)
{
    const int limit = label->_shownLetterCount;
    const auto& letters = label->_letters;
    const std::u16string text = label->_utf16Text;
    const float maxLineWidth = label->_maxLineWidth;
    // Letter positions are multiplied by the label's horizontal scale before they are compared
    // with the wrapping width, so scaling the label changes where lines break.
    const float scale = label->getScaleX();
    const bool breakWithoutSpace = label->_lineBreakWithoutSpace;

    std::u16string multiline;
    multiline.reserve(static_cast<size_t>(limit));
    std::u16string lastWord;
    lastWord.reserve(25);

    float wordStart = -1;
    float lineStart = -1;
    bool wordStarted = false;
    bool lineStarted = false;
    // j counts the letters handled and skip the entries passed over, so j + skip is the index into
    // both text and letters.
    int skip = 0;

    for (int j = 0; j + skip < limit; ++j) {
        int p = j + skip;
        while (p < limit && !letters[static_cast<size_t>(p)].definition.drawable) {
            // Entries that are not drawable are left out of the new text, except for line feeds,
            // which close the current word and line.
            if (text[static_cast<size_t>(p)] == u'\n') {
                trimTrailingSpace(lastWord);
                lastWord += u'\n';
                multiline += lastWord;
                lastWord.clear();
                wordStarted = lineStarted = false;
                wordStart = lineStart = -1;
            }
            ++skip;
            p = j + skip;
        }
        if (p >= limit)
            break;

        const char16_t c = text[static_cast<size_t>(p)];
        const float x = letters[static_cast<size_t>(p)].origin.x;
        const float w = letters[static_cast<size_t>(p)].size.width;
        if (!wordStarted)
            wordStart = scale * x;
        if (!lineStarted)
            lineStart = wordStart;

        const bool space = StringUtils::isUnicodeSpace(c);
        // A word ends at a space or where CJK text passes into other text. A space stays with the
        // word before it and is not measured, so it causes no break itself; any other letter opens
        // the next word.
        if (space ||
            (!lastWord.empty() && StringUtils::isCJKUnicode(lastWord.back()) && !StringUtils::isCJKUnicode(c))) {
            if (space)
                lastWord += c;
            multiline += lastWord;
            lastWord.clear();
            if (!space)
                lastWord += c;
            wordStarted = false;
            lineStarted = true;
            wordStart = -1;
            continue;
        }

        const float right = scale * (x + w);
        // Positions still come from the unbroken line, so width is counted from lineStart. With a
        // limit of 100, a word starting at 80 wraps when a letter ends at 110; lineStart then
        // becomes 80, and a next letter ending at 120 measures 40 and fits.
        if (right - lineStart <= maxLineWidth) {
            lastWord += c;
            wordStarted = lineStarted = true;
            continue;
        }

        // CJK letters, and every letter when breakWithoutSpace is set, may break at this very
        // point. Stepping j back makes the loop take the same letter again as the first of the
        // next line.
        if (StringUtils::isCJKUnicode(c) || breakWithoutSpace) {
            trimTrailingSpace(lastWord);
            // A letter wider than the line goes on a line of its own; otherwise it starts the next.
            if (lastWord.empty())
                lastWord += c;
            else
                --j;
            lastWord += u'\n';
            multiline += lastWord;
            lastWord.clear();
            wordStarted = lineStarted = false;
            wordStart = lineStart = -1;
            continue;
        }

        // Wrap at the last space: the word moves to a new line and keeps its start.
        lastWord += c;
        // With nothing but spaces before the word there is no line to end: the spaces are dropped
        // and no line feed is added, so an overlong first word does not leave an empty line above
        // it.
        if (holdsOtherThanSpace(multiline))
            trimTrailingSpace(multiline);
        else
            multiline.clear();
        if (!multiline.empty())
            multiline += u'\n';
        wordStarted = true;
        lineStarted = false;
        lineStart = -1;
    }
    multiline += lastWord;

    // Stored before the recount, so that the line count is taken from the new text.
    label->_utf16Text = multiline;
    label->computeStringNumLines();
    label->computeHorizontalKernings(label->_utf16Text);
    return true;
}

bool LabelTextFormatter::alignText(Label* label)
{
    const Size size = label->_contentSize;
    if (label->_labelWidth > size.width)
        label->setContentSize(Size(label->_labelWidth, size.height));
    // Read again after the possible widening; content already wider than the label's width keeps
    // its size.
    const float width = label->_contentSize.width;

    const std::u16string text = label->_utf16Text;
    const int limit = label->_shownLetterCount;
    auto& letters = label->_letters;
    int lineNumber = 0;
    int start = 0;
    int lineLength = 0;

    // Runs one step past the last entry, so that the terminator substituted at the end of the text
    // closes the last line as a line feed would.
    for (int c = 0; c <= limit; ++c) {
        const char16_t unit = static_cast<size_t>(c) < text.length() ? text[static_cast<size_t>(c)] : u'\0';
        if (unit != u'\0' && unit != u'\n') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // start counts the letters of earlier lines without their line feeds, and lineNumber adds
        // those back. In "ab\ncde" the second line has start 2, lineNumber 1 and length 3, so its
        // last letter is at 2 + 3 - 1 + 1 = 5.
        const int lastIndex = start + lineLength - 1 + lineNumber;
        if (lastIndex >= 0 && lastIndex < limit && letters[static_cast<size_t>(lastIndex)].definition.drawable) {
            const Label::LetterInfo& last = letters[static_cast<size_t>(lastIndex)];
            const float lineEnd = last.origin.x + last.size.width;
            float shift = 0;
            // For a width of 200 and a line ending at 120, RIGHT shifts by 80 and CENTER by 40;
            // other alignments leave the line where it was placed.
            switch (label->_horizontalAlignment) {
            case TextHAlignment::RIGHT:
                shift = width - lineEnd;
                break;
            case TextHAlignment::CENTER:
                shift = width / 2 - lineEnd / 2;
                break;
            default:
                break;
            }
            if (shift != 0) {
                for (int m = 0; m < lineLength; ++m) {
                    const int index = start + lineNumber + m;
                    if (index < limit)
                        letters[static_cast<size_t>(index)].origin.x += shift;
                }
            }
        }
        start += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
    return true;
}

} // namespace kite
