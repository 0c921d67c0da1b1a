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
    // False for a list that drops every line: the load then reads and checks each data
    // record as usual but builds no text for it.
    virtual bool KeepsLines() const { return true; }
    // False for a list whose lines go to a terminal or a line-reading script: every
    // control byte (0x01 to 0x08, 0x0A to 0x1F, 0x7F) in a text taken from the database
    // then arrives as '?', so that one line stays one line and no file can move the
    // cursor or retitle the window.
    virtual bool KeepsControlBytes() const { return true; }
    // True for a list whose lines are shown in UTF-8 (a terminal of a UTF-8 locale): the
    // texts taken from the database then arrive converted from Windows-1252, after the
    // control bytes became '?'. A list that keeps no control bytes then also gets '?' for
    // the five bytes that would become C1 controls (0x81, 0x8D, 0x8F, 0x90 and 0x9D, as
    // U+0081 and so on).
    virtual bool ShowsTextsInUtf8() const { return false; }
};

// The lines kept in memory, in order.
class StringReportList : public ReportList {
public:
    void Clear() override { lines.clear(); }
    void Append(std::string_view line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};
