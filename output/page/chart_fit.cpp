#include "output/page/chart_fit.h"

#include <charconv>
#include <cmath>

namespace {

// The CSS pixels of the text of a chart on screen, and the least that it may become.
constexpr double kTextPixels = 11;
constexpr double kLeastPixels = 10;

// The widths of a chart's box below the stretch, in steps: within each, the text is
// drawn back by the share of its narrowest width, so never narrower than its own.
constexpr int kNarrowest = 280;
constexpr int kStep = 20;

std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

}  // namespace

std::string NarrowChartStyle(double drawingWidth) {
    const int widest = static_cast<int>(std::ceil(drawingWidth * kLeastPixels / kTextPixels));
    const std::string below = "@container (width < " + std::to_string(widest) + "px){";
    // Strokes keep their width, marks and text theirs (each about its own anchor), and a
    // value label stands above its line from the plot's left edge, on a halo of paper.
    std::string style = "@media screen{" + below +
                        "svg{--across:" + Number(drawingWidth / kNarrowest) +
                        "}svg line,svg path{vector-effect:non-scaling-stroke}"
                        "svg text,svg circle{transform-box:fill-box;transform-origin:center;transform:scaleX(var(--across))}"
                        "svg .date-label.end{transform-origin:right}svg .date-label.start{transform-origin:left}"
                        "svg .value-label{text-anchor:start;transform-origin:left;transform:translateY(-7px) scaleX(var(--across));"
                        "paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}}";
    for (int width = kNarrowest + kStep; width < widest; width += kStep) {
        style += "@container (width >= " + std::to_string(width) + "px){svg{--across:" + Number(drawingWidth / width) + "}}";
    }
    return style + "}\n@container (width >= " + std::to_string(widest) + "px){svg{height:auto}}\n";
}
