#include "report/record_walk.h"

void WalkRecords(CFile& file, const std::vector<PdbRecordEntry>& records, RecordVisitor& visitor) {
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
            const auto record = ReadBlock(file, DataRecordReadSize(CurrentDefinitions));
            visitor.OnDataRecord(record);
        }
    }
}
