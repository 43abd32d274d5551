#include "app/JournalLayouts.h"

#include "app/WrappedText.h"
#include "records/JournalRows.h"

namespace vakto {

namespace {

// A cell is laid out and drawn up to this many characters. A row taller than the view shows only
// its top, and this many characters wrapped to a column are taller than any screen, so nothing
// that could be seen is left out; a text of megabytes (a damaged history line) costs no more to
// show than this.
constexpr std::size_t MaxLaidOutCharacters = 32 * 1024;

}  // namespace

std::array<int, 3> JournalLayouts::LayOut(const JournalRows& rows, std::size_t index, const QFont& font,
                                          const Widths& widths) {
    std::array<int, 3> heights{};
    LayOutCells(rows, index, font, widths, laidOut_[index], heights);
    return heights;
}

const JournalLayouts::CellLayouts& JournalLayouts::Cells(const JournalRows& rows, std::size_t index,
                                                         const QFont& font, const Widths& widths) {
    auto it = laidOut_.find(index);
    if (it != laidOut_.end()) return it.value();
    // A row measured before whose layouts were dropped since (it left the view) is laid out
    // again; its measures stand.
    CellLayouts& cells = laidOut_[index];
    std::array<int, 3> heights{};
    LayOutCells(rows, index, font, widths, cells, heights);
    return cells;
}

void JournalLayouts::LayOutCells(const JournalRows& rows, std::size_t index, const QFont& font,
                                 const Widths& widths, CellLayouts& cells, std::array<int, 3>& heights) const {
    for (int column = 0; column < 3; ++column) {
        const auto at = static_cast<size_t>(column);
        cells[at].reset();
        if (widths[at] <= 0) continue;
        if (rows.CellLength(index, column) == 0) {
            heights[at] = EmptyCellHeight(font);
            continue;
        }
        cells[at] = LayOutCell(column, rows.Cell(index, column, MaxLaidOutCharacters), font, widths[at]);
        heights[at] = cells[at]->height;
    }
}

std::shared_ptr<const JournalLayouts::LaidOutText> JournalLayouts::LayOutCell(int column, const QString& text,
                                                                              const QFont& font, int width) const {
    const auto layOut = [&] {
        auto laid = std::make_shared<LaidOutText>();
        laid->height = LayOutWrappedText(laid->layout, text, font, width);
        return laid;
    };
    // A time or a marker is one of few short texts: it is laid out once for all the rows that
    // show it.
    constexpr qsizetype SharedLength = 8;
    constexpr qsizetype SharedTexts = 1024;
    if (column >= 2 || text.size() > SharedLength) return layOut();
    auto& shared = sharedTexts_[column];
    if (const auto it = shared.constFind(text); it != shared.constEnd()) return *it;
    if (shared.size() >= SharedTexts) shared.clear();
    return *shared.insert(text, layOut());
}

int JournalLayouts::EmptyCellHeight(const QFont& font) const {
    // It depends on the font only: taken once for each font and set of widths.
    if (emptyHeightGeneration_ != generation_) {
        QTextLayout empty;
        emptyHeight_ = LayOutWrappedText(empty, QString(), font, 0);
        emptyHeightGeneration_ = generation_;
    }
    return emptyHeight_;
}

bool JournalLayouts::Drop() {
    laidOut_.clear();
    for (auto& shared : sharedTexts_) shared.clear();
    if (++generation_ != 0) return false;
    // After 65535 changes the generations come round again.
    generation_ = 1;
    return true;
}

void JournalLayouts::Prune(std::size_t low, std::size_t high, qsizetype keep) {
    if (laidOut_.size() <= keep) return;
    for (auto it = laidOut_.begin(); it != laidOut_.end();) {
        if (it.key() < low || it.key() > high)
            it = laidOut_.erase(it);
        else
            ++it;
    }
}

}  // namespace vakto
