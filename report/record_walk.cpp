#include "report/record_walk.h"

#include <ctime>
#include <new>

namespace {

// A data record as ReadBlock gives it (size + 3 bytes, those not delivered zero), in a
// buffer that the walk reuses rather than one allocation per record.
void ReadDataRecord(CFile& file, std::int32_t size, std::vector<std::uint8_t>& record) {
    try {
        record.assign(static_cast<std::size_t>(size) + 3, 0);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    file.Read(record.data(), static_cast<std::uint32_t>(size));
}

}  // namespace

void WalkRecords(CFile& file, const std::vector<PdbRecordEntry>& records, RecordVisitor& visitor) {
#ifndef _WIN32
    ::tzset();  // the record dates read the zone once per walk, not once per record
#endif
    std::vector<std::uint8_t> record;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const PdbRecordEntry& entry = records[index];
        file.Seek(static_cast<std::int32_t>(entry.offset));  // 2^31 and more are negative: refused
        if (IsDeleted(entry)) {
            visitor.OnDeleted();
        } else if (index == 0) {
            CurrentSummary = ReadSummary(file);
            visitor.OnSummary(CurrentSummary);
        } else if (index == 1) {
            CurrentDefinitions = ReadDefinitions(file, CurrentSummary);
            CurrentDefinitions.recordSize = ComputeRecordSize(CurrentDefinitions);
            visitor.OnDefinitions(CurrentDefinitions);
        } else {
            ReadDataRecord(file, DataRecordReadSize(CurrentDefinitions), record);
            visitor.OnDataRecord(record);
        }
    }
}
