// The csv workload's driver: loads a CSV file (semicolons, header row) into a TtavData and
// prints the checksum that read_table.py prints for the same file: the number of rows, the
// number of fields, and a hash over the fields of every SAMPLE_STRIDE-th row.
#include <cstdint>
#include <cstdio>
#include <exception>

#include "csv/tav_data.h"
#include "platform/codepage.h"

namespace {

constexpr int kSampleStride = 1009;  // SAMPLE_STRIDE of csv_table.py

// The hash of csv_table.py's field_hash (all characters of the file are in the BMP).
std::uint32_t FieldHash(std::uint32_t h, const rtl::UnicodeString& field) {
    for (char16_t c : field.view()) h = h * 131 + c;
    return h * 131 + 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: csv_load_bench FILE.csv\n");
        return 2;
    }
    try {
        const tav::TtavData table(rtl::AnsiToUnicode(argv[1]), true, u';');
        std::int64_t fields = 0;
        for (int r = 0; r < table.RowCount(); ++r) fields += table.ColumnCount(r);
        std::uint32_t h = 0;
        for (int r = 0; r < table.RowCount(); r += kSampleStride) {
            const tav::TtavDataRow& row = *table.Row(r);
            for (int c = 0; c < row.ColumnCount(); ++c) h = FieldHash(h, row.Column(c));
        }
        std::printf("rows %d fields %lld sample %u\n", table.RowCount(), static_cast<long long>(fields), h);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
