// Benchmark: the journal column's row store (JournalRows) on its own, without a window.
//
// For 10,000 and 100,000 rows of a DX-pedition's history (mostly Windows-1252 text, every
// twentieth row with a character beyond Latin-1; taken in turn from a thousand) it times appending the rows and reading every
// cell back as text, and prints the ratios 100k/10k (10 is linear; the 100,000 rows no longer fit
// in the processor's cache, the 10,000 do).
// Then, with 100,000 rows, it compares the store with the plain way of keeping the rows, three
// QStrings a row in a deque, measured in the same run: the time to append, the time to read
// every cell, and the bytes taken from the system (the store's blocks against the QStrings'
// heap blocks, each counted at its capacity with its header; goal: at most 0.6). Last, reading
// one row deep in 100,000 against one in 1,000: the index must not walk the rows (goal: at most
// 2). Prints figures only; it is not a test.
#include "records/JournalRows.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <vector>

using vakto::JournalRows;

namespace {

struct Cells {
    QString time, marker, text;
};

// The rows as a history fills them: blog lines and contacts, now and then a wide character.
std::vector<Cells> MakeRows(int n) {
    std::vector<Cells> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QString time = QString::number(1000 + i % 1400).rightJustified(4, u'0');
        const QString marker = i % 3 == 0 ? QStringLiteral("*") : QStringLiteral(" ");
        QString text = i % 2 == 0 ? QStringLiteral("Good conditions on 2 m, record %1").arg(i)
                                  : QStringLiteral("0115 1234-1240 XX%1ABC 59 57 SSB 144 MHz JO01AB").arg(i % 10);
        if (i % 20 == 0) text += QStringLiteral(" \u20ac");
        rows.push_back({time, marker, text});
    }
    return rows;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The time of body in milliseconds, the median of runs.
template <class F>
double Time(int runs, F&& body) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

// The rows are taken in turn from a pool of a thousand, which stays in the cache whatever the
// count: the times are the store's own.
void Fill(JournalRows& store, const std::vector<Cells>& pool, int count) {
    for (int i = 0; i < count; ++i) {
        const Cells& row = pool[static_cast<std::size_t>(i) % pool.size()];
        store.SetCells(store.AppendRow(), row.time, row.marker, row.text);
    }
}

using PlainRows = std::deque<std::array<QString, 3>>;

void Fill(PlainRows& store, const std::vector<Cells>& pool, int count) {
    // Each cell its own copy, as the store makes one: a shared QString would cost nothing here.
    for (int i = 0; i < count; ++i) {
        const Cells& row = pool[static_cast<std::size_t>(i) % pool.size()];
        store.push_back({QString(row.time.constData(), row.time.size()),
                         QString(row.marker.constData(), row.marker.size()),
                         QString(row.text.constData(), row.text.size())});
    }
}

// Reads every cell as a QString; the total length keeps the reads from being optimised away.
qsizetype ReadAll(const JournalRows& store) {
    qsizetype total = 0;
    for (std::size_t i = 0; i < store.Size(); ++i)
        for (int column = 0; column < JournalRows::CellCount; ++column) total += store.Cell(i, column).size();
    return total;
}

qsizetype ReadAll(const PlainRows& store) {
    qsizetype total = 0;
    for (const auto& row : store)
        for (const QString& cell : row) total += QString(cell).size();
    return total;
}

// The heap bytes of the plain rows' QStrings: each block's header and its capacity (an empty
// QString holds none).
std::size_t HeapBytes(const PlainRows& store) {
    constexpr std::size_t Header = 16;  // QArrayData: reference count, flags, capacity, aligned
    std::size_t bytes = 0;
    for (const auto& row : store)
        for (const QString& cell : row)
            if (cell.capacity() > 0) bytes += Header + static_cast<std::size_t>(cell.capacity() + 1) * sizeof(QChar);
    return bytes;
}

volatile qsizetype sink = 0;

}  // namespace

int main() {
    constexpr int Runs = 7;
    const std::vector<Cells> pool = MakeRows(1000);
    constexpr int Small = 10000;
    constexpr int Large = 100000;

    // Warm up the allocator.
    Time(2, [&] { JournalRows store; Fill(store, pool, Large); });

    std::printf("JournalRows, no window (median of %d runs):\n", Runs);
    const double appendSmall = Time(Runs, [&] { JournalRows store; Fill(store, pool, Small); });
    const double appendLarge = Time(Runs, [&] { JournalRows store; Fill(store, pool, Large); });
    std::printf("  append  10,000 rows: %8.2f ms   100,000 rows: %8.2f ms   ratio 100k/10k: %.2f (10 is linear)\n",
                appendSmall, appendLarge, appendLarge / appendSmall);
    JournalRows smallStore;
    Fill(smallStore, pool, Small);
    JournalRows largeStore;
    Fill(largeStore, pool, Large);
    const double readSmall = Time(Runs, [&] { sink = sink + ReadAll(smallStore); });
    const double readLarge = Time(Runs, [&] { sink = sink + ReadAll(largeStore); });
    std::printf("  read every cell, 10,000: %8.2f ms   100,000: %8.2f ms   ratio 100k/10k: %.2f (10 is linear)\n",
                readSmall, readLarge, readLarge / readSmall);

    std::printf("Against three QStrings a row in a deque, 100,000 rows, same run:\n");
    const double plainAppend = Time(Runs, [&] { PlainRows store; Fill(store, pool, Large); });
    std::printf("  append:          store %8.2f ms, QStrings %8.2f ms, ratio %.2f (comparison)\n", appendLarge,
                plainAppend, appendLarge / plainAppend);
    PlainRows plainStore;
    Fill(plainStore, pool, Large);
    const double plainRead = Time(Runs, [&] { sink = sink + ReadAll(plainStore); });
    std::printf("  read every cell: store %8.2f ms, QStrings %8.2f ms, ratio %.2f (comparison: the store\n"
                "                   makes a QString of each cell it reads, the QStrings are shared)\n",
                readLarge, plainRead, readLarge / plainRead);
    qsizetype characters = 0;
    for (int i = 0; i < Large; ++i) {
        const Cells& row = pool[static_cast<std::size_t>(i) % pool.size()];
        characters += row.time.size() + row.marker.size() + row.text.size();
    }
    const double storeBytes = static_cast<double>(largeStore.ReservedBytes());
    const double plainBytes = static_cast<double>(HeapBytes(plainStore));
    std::printf("  bytes:           store %.2f MB (%.2f a character), QStrings %.2f MB (%.2f a character),\n"
                "                   ratio %.2f (goal at most 0.6)\n",
                storeBytes / 1e6, storeBytes / static_cast<double>(characters), plainBytes / 1e6,
                plainBytes / static_cast<double>(characters), storeBytes / plainBytes);

    // One row's cells read a million times, deep in a large store against a small one.
    JournalRows thousand;
    Fill(thousand, pool, 1000);
    const auto readOne = [](const JournalRows& store, std::size_t index) {
        return Time(Runs, [&] {
            qsizetype total = 0;
            for (int i = 0; i < 1000000; ++i) total += store.Cell(index, 2).size();
            sink = sink + total;
        });
    };
    const double oneSmall = readOne(thousand, 500);
    const double oneLarge = readOne(largeStore, 50000);
    std::printf("Reading one row's text a million times: in 1,000 rows %.2f ms, in 100,000 rows %.2f ms,\n"
                "  ratio %.2f (goal at most 2)\n",
                oneSmall, oneLarge, oneLarge / oneSmall);
    return 0;
}
