#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vakto {

// The rows of a journal column: three cells each (time, delay marker, text), kept in the order
// they were appended, oldest first; a row's index stays its own until the rows are cut back. A
// row's cells are kept one after the other in a cell store, as Latin-1 bytes when every
// character fits in one (nearly every record: history lines are Windows-1252) and as UTF-16
// otherwise. A long history then costs about one byte per character and no allocation per row;
// a cell becomes a QString only when it is read.
class JournalRows {
public:
    static constexpr int CellCount = 3;

    std::size_t Size() const { return rows_.size(); }
    // Appends a row of empty cells (it takes no room in the cell store); its index.
    std::size_t AppendRow();
    // Replaces the row's cells. The cells it held before stay in the store until the rows are
    // cut back.
    void SetCells(std::size_t index, QStringView time, QStringView marker, QStringView text);
    // The cell's text, or its first maxLength characters; column 0 time, 1 marker, 2 text.
    QString Cell(std::size_t index, int column, std::size_t maxLength = SIZE_MAX) const;
    std::size_t CellLength(std::size_t index, int column) const;
    // Keeps the newest row alone, its cells moved to a fresh store: the store of every other row
    // is given back.
    void KeepNewestOnly();
    // The bytes the cell store holds from the system.
    std::size_t ReservedBytes() const;

private:
    struct Row {
        const char* chars = nullptr;  // time, marker, text
        std::uint32_t timeLength = 0;
        std::uint32_t markerLength = 0;
        std::uint32_t textLength : 31 = 0;
        std::uint32_t wide : 1 = 0;  // UTF-16, else Latin-1
    };

    // Room for bytes at the end of the cell store.
    char* StoreBytes(std::size_t bytes, std::size_t alignment);

    // Rows are appended (newest last) and never move, so a deque grows without copying them.
    std::deque<Row> rows_;
    // The cell store: blocks filled one after the other and given back together.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace vakto
