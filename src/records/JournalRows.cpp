/*
 * Packs the text of journal rows into shared blocks of bytes and turns it back into strings on
 * demand. A row is added empty; SetCells then takes room from StoreBytes, writes the three cells
 * there end to end and records their lengths, from which Cell works out where each one begins.
 * Blocks are freed only together, in KeepNewestOnly, so a row's pointer stays good until then. Row
 * indexes are not checked, so callers must pass one below Size().
 */
#include "records/JournalRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vakto {

namespace {

// The cell store grows by blocks of this size (a larger row gets a block of its own).
constexpr std::size_t StoreBlockSize = 64 * 1024;

// Copies UTF-16 text as Latin-1 bytes, four characters at a time, and reports false (with the
// bytes written so far left as they are) at the first character that does not fit in one byte.
bool CopyAsLatin1(QStringView text, char* out) {
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // All sixteen mask bits are set only when the high byte of each of the eight characters is
        // zero, so the pack below cannot saturate.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(chars, 8), _mm_setzero_si128())) !=
            0xFFFF)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(chars, chars));
    }
#endif
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, in + i, sizeof word);
        if ((word & 0xFF00FF00FF00FF00ULL) != 0) return false;
        // Squeezes out the zero high bytes: on a little-endian machine "ABCD" is read as
        // 0x0044004300420041 and becomes 0x44434241.
        const std::uint32_t bytes = static_cast<std::uint32_t>(
            (word & 0xFF) | ((word >> 8) & 0xFF00) | ((word >> 16) & 0xFF0000) |
            ((word >> 24) & 0xFF000000));
        std::memcpy(out + i, &bytes, sizeof bytes);
    }
    for (; i < n; ++i) {
        if (in[i] > 0xFF) return false;
        out[i] = static_cast<char>(in[i]);
    }
    return true;
}

}  // namespace

std::size_t JournalRows::AppendRow() {
    rows_.emplace_back();
    return rows_.size() - 1;
}

char* JournalRows::StoreBytes(std::size_t bytes, std::size_t alignment) {
    // Rounds up to the alignment, which must be a power of two: with 13 bytes used and alignment
    // 2, the start is 14.
    std::size_t start = (blockUsed_ + alignment - 1) & ~(alignment - 1);
    if (blocks_.empty() || start + bytes > blockSize_) {
        // The unused tail of the previous block is given up, as only the last block is ever
        // filled.
        blockSize_ = std::max(StoreBlockSize, bytes);
        blocks_.emplace_back(new char[blockSize_]);
        reserved_ += blockSize_;
        start = 0;
    }
    blockUsed_ = start + bytes;
    return blocks_.back().get() + start;
}

void JournalRows::SetCells(std::size_t index, QStringView time, QStringView marker, QStringView text) {
    Row& row = rows_[index];
    const QStringView parts[] = {time, marker, text};
    const std::size_t count =
        static_cast<std::size_t>(time.size() + marker.size() + text.size());
    row.timeLength = static_cast<std::uint32_t>(time.size());
    row.markerLength = static_cast<std::uint32_t>(marker.size());
    row.textLength = static_cast<std::uint32_t>(text.size());

    // Latin-1 first; a character beyond it gives the row's bytes back and stores it as UTF-16.
    char* at = StoreBytes(count, 1);
    bool narrow = true;
    for (QStringView part : parts) {
        if (!CopyAsLatin1(part, at)) {
            narrow = false;
            break;
        }
        at += part.size();
    }
    if (narrow) {
        // The loop has moved the pointer past all three cells, so the row's start lies count bytes
        // back.
        row.chars = at - count;
        row.wide = 0;
        return;
    }
    // This works because the failed attempt was the last room handed out. A row of 40000
    // characters then needs 80000 bytes and gets its own block.
    blockUsed_ -= count;
    at = StoreBytes(count * sizeof(char16_t), alignof(char16_t));
    row.chars = at;
    row.wide = 1;
    for (QStringView part : parts) {
        const std::size_t bytes = static_cast<std::size_t>(part.size()) * sizeof(char16_t);
        // An empty view may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (bytes > 0) std::memcpy(at, part.utf16(), bytes);
        at += bytes;
    }
}

std::size_t JournalRows::CellLength(std::size_t index, int column) const {
    const Row& row = rows_[index];
    return column == 0 ? row.timeLength : column == 1 ? row.markerLength : column == 2 ? row.textLength : 0;
}

QString JournalRows::Cell(std::size_t index, int column, std::size_t maxLength) const {
    const Row& row = rows_[index];
    std::size_t offset = 0;
    std::size_t length = row.timeLength;
    if (column >= 1) {
        offset += row.timeLength;
        length = row.markerLength;
    }
    if (column >= 2) {
        offset += row.markerLength;
        length = row.textLength;
    }
    length = std::min(length, maxLength);
    // A row never filled has a null pointer, so it must return here.
    if (length == 0) return QString();
    // The offset counts characters, so the wide case casts before adding it.
    if (row.wide)
        return QString(reinterpret_cast<const QChar*>(row.chars) + offset,
                       static_cast<qsizetype>(length));
    return QString::fromLatin1(row.chars + offset, static_cast<qsizetype>(length));
}

void JournalRows::KeepNewestOnly() {
    if (rows_.size() <= 1) return;
    const std::size_t newest = rows_.size() - 1;
    // The cells are copied out first because clearing the blocks frees their bytes. The row's
    // index becomes 0.
    const QString time = Cell(newest, 0);
    const QString marker = Cell(newest, 1);
    const QString text = Cell(newest, 2);
    rows_.clear();
    blocks_.clear();
    blockUsed_ = 0;
    blockSize_ = 0;
    reserved_ = 0;
    rows_.emplace_back();
    SetCells(0, time, marker, text);
}

std::size_t JournalRows::ReservedBytes() const { return reserved_; }

}  // namespace vakto
