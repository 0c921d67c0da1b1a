// Where the load puts its report: an ordered list of single-byte text lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ReportList {
public:
    virtual ~ReportList() = default;
    virtual void Clear() = 0;
    virtual void Append(std::string_view line) = 0;
};

// The lines kept in memory, in order.
class StringReportList : public ReportList {
public:
    void Clear() override { lines.clear(); }
    void Append(std::string_view line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};
