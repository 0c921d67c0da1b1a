// How the charts fit a narrow screen: the rules of the page's style that depend on the
// width of the drawings.
#pragma once

#include <string>

// Below the width at which the charts' text, scaled with the whole drawing, would be
// smaller than 10 CSS pixels, a chart is stretched across to its box alone (its height
// stays that of its drawing) and its text and marks are drawn back to their own width,
// the value labels inside the plot; `drawingWidth` is that of every chart's drawing.
std::string NarrowChartStyle(double drawingWidth);
