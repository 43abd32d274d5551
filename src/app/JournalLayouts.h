#pragma once

#include <QHash>
#include <QString>
#include <QTextLayout>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class QFont;

namespace vakto {

class JournalRows;

// The laid-out texts of a journal column's rows in or near the view, word-wrapped to their cells'
// widths in the column's font and kept until the font or a width changes: a text is shaped once
// for its measure and its drawing. The short texts of the time and marker cells ("1405", "*")
// repeat from row to row and share one layout.
class JournalLayouts {
public:
    // A cell's text laid out, and the height it needs.
    struct LaidOutText {
        QTextLayout layout;
        int height = 0;
    };
    // The laid-out texts of a row's three cells (none for an empty cell or one of no width).
    using CellLayouts = std::array<std::shared_ptr<const LaidOutText>, 3>;
    // The widths of the time, marker and text cells (and of the cursor cell, which holds none).
    using Widths = std::array<int, 4>;

    // The layouts' generation: a measure taken in another one is stale. It is never 0.
    std::uint16_t Generation() const { return generation_; }
    // Lays out the row's cells, keeps the layouts, and returns the cells' heights.
    std::array<int, 3> LayOut(const JournalRows& rows, std::size_t index, const QFont& font, const Widths& widths);
    // The kept layouts of the row; a row whose layouts were dropped since is laid out again.
    const CellLayouts& Cells(const JournalRows& rows, std::size_t index, const QFont& font, const Widths& widths);
    // The height of an empty cell in the font: taken once a generation.
    int EmptyCellHeight(const QFont& font) const;

    // The row's cells changed.
    void Forget(std::size_t index) { laidOut_.remove(index); }
    // Every row's cells changed.
    void ForgetAll() { laidOut_.clear(); }
    // The font or a width changed: every layout goes, and a new generation starts. True when the
    // generations came round again to the first, so that every measure must count as stale.
    bool Drop();
    // Keeps the layouts of the rows low to high alone, once more than keep rows hold layouts.
    void Prune(std::size_t low, std::size_t high, qsizetype keep);

private:
    void LayOutCells(const JournalRows& rows, std::size_t index, const QFont& font, const Widths& widths,
                     CellLayouts& cells, std::array<int, 3>& heights) const;
    std::shared_ptr<const LaidOutText> LayOutCell(int column, const QString& text, const QFont& font,
                                                  int width) const;

    std::uint16_t generation_ = 1;
    mutable int emptyHeight_ = 0;
    mutable std::uint16_t emptyHeightGeneration_ = 0;  // the generation emptyHeight_ is for
    QHash<std::size_t, CellLayouts> laidOut_;  // by row index
    mutable QHash<QString, std::shared_ptr<const LaidOutText>> sharedTexts_[2];  // time and marker cells
};

}  // namespace vakto
