/*
 * Turns the text of the statistics file into blocks and draws those blocks as one SVG picture,
 * working on strings alone without opening a file. readStatistics goes through the text line by
 * line, tracking which weight's line must come next, and hands over a block once its total line
 * has been read. plotEvolution regroups the blocks by weight into a Series per panel, and panel
 * draws it at the grid place given by its index. Helpers choose the axis ticks and format numbers.
 * The grid, the margins and the picture's size all follow from the pixel constants, so these must
 * be changed together.
 */
#include "tuning/EvolutionPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qev {

namespace {

// A real number that runs to the end of the text or to the given delimiter.
bool readReal(std::string_view text, double& value) {
    // strtod needs text that ends in a null character, which a string_view into the middle of a
    // line does not have.
    const std::string copy(text);
    // Without this check empty text would pass: strtod would read nothing and stop at the start,
    // which is also the end.
    if (copy.empty()) return false;
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // The number must fill the whole text, so "1.5x" is refused. strtod also accepts "inf" and
    // "nan", which would spoil the ranges of a panel, so only finite values pass.
    return end == copy.c_str() + copy.size() && std::isfinite(value);
}

// "t: default=D, av=M, sd=S", the line of tuning index t - 1.
bool readWeightLine(std::string_view line, std::uint32_t t, StatisticsBlock& block) {
    // The file counts weights from 1: for t = 0 the line must start with "1: default=".
    const std::string prefix = std::to_string(t + 1) + ": default=";
    if (line.substr(0, prefix.size()) != prefix) return false;
    line.remove_prefix(prefix.size());
    const std::size_t mean = line.find(", av=");
    const std::size_t deviation = line.find(", sd=");
    if (mean == std::string_view::npos || deviation == std::string_view::npos || deviation < mean) return false;
    double defaultValue = 0;
    if (!readReal(line.substr(0, mean), defaultValue)) return false;
    // Fields are stored as they are read, so a line that fails later leaves the block partly
    // filled. readStatistics copes by starting a fresh block after a bad line.
    block.defaults[t] = static_cast<int>(defaultValue);
    // Both ", av=" and ", sd=" are 5 characters long. For "100, av=98.5, sd=4" mean is 3 and
    // deviation is 12, so the mean's text starts at 8 and has 12 - 3 - 5 = 4 characters, "98.5".
    return readReal(line.substr(mean + 5, deviation - mean - 5), block.means[t]) &&
           readReal(line.substr(deviation + 5), block.deviations[t]);
}

// %g keeps up to six significant digits and drops trailing zeros, so a tick at 5 is labelled "5"
// and one at 2.5 "2.5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Positions are in pixels, so one decimal is fine enough and keeps the long point lists short.
std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Round steps (1, 2 or 5 times a power of ten), the finest that gives at most six ticks.
std::vector<double> ticks(double low, double high, bool integers) {
    // The range must be above 0 for the logarithm; panel widens flat data before it calls this.
    const double range = high - low;
    double step = std::pow(10.0, std::floor(std::log10(range / 6)));
    // For a range of 23, 23 / 6 is about 3.8, so the power of ten is 1. Steps 1 and 2 would give
    // 23 and 11.5 intervals, and step 5 gives 4.6 and is taken. Factor 10 meets the limit at the
    // latest, apart from rounding.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        const double candidate = factor * std::pow(10.0, std::floor(std::log10(range / 6)));
        step = candidate;
        if (range / candidate <= 6) break;
    }
    // Generations are whole numbers, so their step is at least 1: a range of 1 would otherwise get
    // ticks 0.2 apart.
    if (integers) step = std::max(1.0, std::round(step));
    std::vector<double> values;
    // Starts at the first multiple of the step not below low: for low -7 and step 5 that is -5.
    // The small tolerances keep a tick that rounding puts just outside an end, and a tick that is
    // nearly zero becomes exactly 0, so that no label reads "-0" or something like 1e-17.
    for (double tick = std::ceil(low / step - 1e-9) * step; tick <= high + step * 1e-9; tick += step)
        values.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
    return values;
}

// Sizes in pixels.
constexpr int Columns = 6;
// After the margins a panel has 300 - 60 - 12 = 228 by 210 - 26 - 36 = 148 pixels left for its
// plot.
constexpr int PanelWidth = 300, PanelHeight = 210;
constexpr int Left = 60, Right = 12, Top = 26, Bottom = 36;  // the plot area within a panel
constexpr int HeaderHeight = 56;

// The data of one panel. The vectors run in parallel, one entry per point, so each is either empty
// or as long as means, and means must hold at least one point. lows and highs are filled together,
// because panel looks only at lows to decide whether the series has its own band.
struct Series {
    const char* name;
    const char* id;
    std::vector<double> means, deviations;  // deviations empty: no band
    std::vector<int> defaults;               // empty: no default line
    std::vector<int> generations;            // of each point; empty: 0, 1, 2, ...
    std::vector<double> lows, highs;         // a band of its own bounds instead of the deviations
    std::vector<std::string> tooltips;       // empty: made from the values
};

// Infinite values (a clean sweep's Elo) are drawn at the edge of what can be shown.
double drawable(double value) { return std::isfinite(value) ? value : value > 0 ? 1000 : -1000; }

// Returns one panel as an SVG group. It first finds the value range, then fixes the linear maps x
// and y, then writes the shapes from back to front: grid, band, default line, mean line and
// points. SVG paints in document order, so moving a part changes what covers what.
std::string panel(const Series& series, int index, const char* valueLabel) {
    const int blocks = static_cast<int>(series.means.size());
    const auto generation = [&](int k) { return series.generations.empty() ? k : series.generations[k]; };
    const bool ownBand = !series.lows.empty();
    // Without deviations both bounds fall on the mean, so the range search below needs no case for
    // a series that has no band; hasBand decides whether one is drawn.
    const auto bandLow = [&](int k) {
        return ownBand ? drawable(series.lows[k]) : series.means[k] - (series.deviations.empty() ? 0 : series.deviations[k]);
    };
    const auto bandHigh = [&](int k) {
        return ownBand ? drawable(series.highs[k]) : series.means[k] + (series.deviations.empty() ? 0 : series.deviations[k]);
    };
    const bool hasBand = ownBand || !series.deviations.empty();
    // SVG's y grows downwards, so y0 is the top edge of the plot and y1 the bottom.
    const double x0 = Left, x1 = PanelWidth - Right, y0 = Top, y1 = PanelHeight - Bottom;
    // Ranges that hold the band and the default, with a little room.
    double low = drawable(series.means[0]), high = low;
    for (int k = 0; k < blocks; ++k) {
        low = std::min({low, bandLow(k), drawable(series.means[k])});
        high = std::max({high, bandHigh(k), drawable(series.means[k])});
        if (!series.defaults.empty()) {
            low = std::min(low, static_cast<double>(series.defaults[k]));
            high = std::max(high, static_cast<double>(series.defaults[k]));
        }
    }
    // A flat series, such as a weight whose mean equals its default with no deviation, would make
    // y divide by zero. Values all at 5 get the range 4 to 6.
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    // A twentieth of the range on each side: 90 to 110 becomes 89 to 111.
    const double room = (high - low) * 0.05;
    low -= room;
    high += room;
    // A single point would make x divide by zero, so it gets half a generation on each side and
    // sits in the middle. With more points the first and last entries are the ends of the axis, so
    // generations must be in ascending order.
    const double first = blocks == 1 ? generation(0) - 0.5 : generation(0);
    const double last = blocks == 1 ? generation(0) + 0.5 : generation(blocks - 1);
    const auto x = [&](double block) { return x0 + (block - first) / (last - first) * (x1 - x0); };
    // Turned over because of SVG's downward y: low lands on y1, the bottom edge, and high on y0,
    // the top.
    const auto y = [&](double value) { return y1 - (value - low) / (high - low) * (y1 - y0); };

    std::string svg;
    // Panels fill the grid row by row. Index 8 is in column 2 of row 1, so it goes to x = 600 and
    // y = 56 + 210 = 266.
    const int px = index % Columns * PanelWidth, py = HeaderHeight + index / Columns * PanelHeight;
    svg += "<g class=\"panel\" id=\"" + std::string(series.id) + "\" transform=\"translate(" + std::to_string(px) +
           "," + std::to_string(py) + ")\">\n";
    svg += "<title>" + std::string(series.name) + "</title>\n";
    svg += "<rect x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y0) + "\" width=\"" + coordinate(x1 - x0) +
           "\" height=\"" + coordinate(y1 - y0) + "\" fill=\"#fafafa\" stroke=\"#999\"/>\n";
    svg += "<text class=\"name\" x=\"" + coordinate((x0 + x1) / 2) + "\" y=\"17\" text-anchor=\"middle\" "
           "font-weight=\"bold\">" + series.name + "</text>\n";
    for (const double tick : ticks(low, high, false)) {
        svg += "<line x1=\"" + coordinate(x0) + "\" x2=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y(tick)) +
               "\" y2=\"" + coordinate(y(tick)) + "\" stroke=\"#e3e3e3\"/>\n";
        svg += "<text x=\"" + coordinate(x0 - 4) + "\" y=\"" + coordinate(y(tick) + 4) + "\" text-anchor=\"end\">" +
               number(tick) + "</text>\n";
    }
    for (const double tick : ticks(first, last, true)) {
        if (tick < first - 1e-9 || tick > last + 1e-9) continue;
        svg += "<line x1=\"" + coordinate(x(tick)) + "\" x2=\"" + coordinate(x(tick)) + "\" y1=\"" + coordinate(y1) +
               "\" y2=\"" + coordinate(y1 + 4) + "\" stroke=\"#666\"/>\n";
        svg += "<text x=\"" + coordinate(x(tick)) + "\" y=\"" + coordinate(y1 + 15) + "\" text-anchor=\"middle\">" +
               number(tick) + "</text>\n";
    }
    svg += "<text class=\"axis\" x=\"" + coordinate((x0 + x1) / 2) + "\" y=\"" + coordinate(PanelHeight - 5.0) +
           "\" text-anchor=\"middle\">generation</text>\n";
    svg += "<text class=\"axis\" transform=\"translate(13," + coordinate((y0 + y1) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + valueLabel + "</text>\n";

    // A single block gets a band of some width and a default line across the panel.
    const double halfWidth = blocks == 1 ? 6 : 0;
    const auto pointX = [&](int k) { return x(generation(k)); };
    if (hasBand) {
        // The outline runs along the upper bounds from left to right and back along the lower
        // ones, so the polygon does not cross itself. A single block gives the four corners of a
        // box 12 pixels wide.
        std::string band;
        for (int k = 0; k < blocks; ++k) band += coordinate(pointX(k) - halfWidth) + "," + coordinate(y(bandHigh(k))) + " ";
        if (blocks == 1) band += coordinate(pointX(0) + halfWidth) + "," + coordinate(y(bandHigh(0))) + " ";
        if (blocks == 1) band += coordinate(pointX(0) + halfWidth) + "," + coordinate(y(bandLow(0))) + " ";
        for (int k = blocks - 1; k >= 0; --k) band += coordinate(pointX(k) - halfWidth) + "," + coordinate(y(bandLow(k))) + " ";
        svg += "<polygon class=\"band\" points=\"" + band + "\" fill=\"#9ecae1\" fill-opacity=\"0.55\" "
               "stroke=\"#9ecae1\"/>\n";
    }
    if (!series.defaults.empty()) {
        std::string line;
        if (blocks == 1) line = coordinate(x0) + "," + coordinate(y(series.defaults[0])) + " " + coordinate(x1) + "," +
                                coordinate(y(series.defaults[0]));
        // The test on blocks keeps a single block's point out, as its line across the panel is
        // already complete.
        for (int k = 0; k < blocks && blocks > 1; ++k)
            line += coordinate(pointX(k)) + "," + coordinate(y(series.defaults[k])) + " ";
        svg += "<polyline class=\"default\" points=\"" + line + "\" fill=\"none\" stroke=\"#d62728\" "
               "stroke-width=\"1.5\" stroke-dasharray=\"6,4\"/>\n";
    }
    // With one block this line has a single point and shows nothing; the circle below is what
    // marks the value.
    std::string line;
    for (int k = 0; k < blocks; ++k) line += coordinate(pointX(k)) + "," + coordinate(y(drawable(series.means[k]))) + " ";
    svg += "<polyline class=\"mean\" points=\"" + line + "\" fill=\"none\" stroke=\"#08519c\" stroke-width=\"2\"/>\n";
    // A point per block, whose tooltip gives the block's values.
    for (int k = 0; k < blocks; ++k) {
        // Ready-made tooltips replace the whole description. Otherwise a series without deviations
        // is described as a total, and the default is added only to texts made here.
        std::string values = "generation " + std::to_string(generation(k)) + ": ";
        if (!series.tooltips.empty()) values += series.tooltips[k];
        else if (series.deviations.empty()) values += "total " + number(series.means[k]);
        else values += "mean " + number(series.means[k]) + ", deviation " + number(series.deviations[k]);
        if (!series.defaults.empty() && series.tooltips.empty()) values += ", default " + std::to_string(series.defaults[k]);
        svg += "<circle cx=\"" + coordinate(pointX(k)) + "\" cy=\"" + coordinate(y(drawable(series.means[k]))) +
               "\" r=\"2.5\" fill=\"#08519c\"><title>" + values + "</title></circle>\n";
    }
    svg += "</g>\n";
    return svg;
}

// Replaces the characters that have a meaning in XML. plotEvolution uses it for the title, which
// comes from the caller; names, ids and value labels are inserted as they are, so they must not
// contain these characters.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

// A block is TunableCount weight lines in order and then the total line, and only a good total
// line stores it. Text that ends earlier therefore adds no block and no warning. New warnings are
// appended to those already in the list.
std::vector<StatisticsBlock> readStatistics(std::string_view text, std::vector<std::string>& warnings) {
    std::vector<StatisticsBlock> blocks;
    StatisticsBlock block;
    std::uint32_t t = 0;      // the weight whose line comes next; TunableCount: the total's
    bool skipping = false;    // within a broken block, until the next one starts
    int lineNumber = 0;
    while (!text.empty()) {
        // find gives npos on a last line without a newline; the minimum then takes the rest of the
        // text, and the one below keeps remove_prefix from going past the end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        const bool lineEnded = end < text.size();
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        // Lines ending in a carriage return and a newline read the same as plain ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines may stand anywhere, even within a block; they still count in lineNumber, so
        // warnings give the true line.
        if (line.empty()) continue;
        bool good;
        if (t == TunableCount) {
            constexpr std::string_view Total = "TOTAL DESVIATION=";
            good = line.substr(0, Total.size()) == Total && readReal(line.substr(Total.size()), block.totalDeviation);
            if (good) {
                blocks.push_back(block);
                block = StatisticsBlock();
                t = 0;
            }
        } else {
            good = readWeightLine(line, t, block);
            if (good) ++t;
        }
        // While skipping, t is 0, so the only line that counts as good is a first weight line, and
        // that is where reading picks up again.
        if (good) {
            skipping = false;
            continue;
        }
        // A last line without its newline was cut off as it was written, like its block.
        if (!lineEnded) break;
        // A run killed within a block leaves a broken one; the blocks after it still count.
        if (!skipping) {
            // Warned once per broken stretch: the lines that follow fail as well until a block
            // starts, and they pass silently.
            warnings.push_back("line " + std::to_string(lineNumber) + " is not the statistics file's: \"" +
                               std::string(line) + "\"; its block is left out");
        }
        block = StatisticsBlock();
        t = 0;
        skipping = true;
        // The line that broke the block may itself open the next one, as when a run was stopped
        // after weight 12 and the next block's "1: default=" follows. Trying it as the first
        // weight saves that block.
        if (readWeightLine(line, 0, block)) {
            t = 1;
            skipping = false;
        }
    }
    return blocks;
}

// Each weight keeps its own panel index, the total follows at TunableCount and the strength curve
// at TunableCount + 1. Without blocks the earlier places stay blank but keep their room.
std::string plotEvolution(const std::vector<StatisticsBlock>& blocks, const std::string& title,
                          const std::vector<CurvePoint>& curve) {
    const int panels = TunableCount + 1 + (curve.empty() ? 0 : 1);
    // Rounds up to whole rows: 36 panels take (36 + 5) / 6 = 6 rows, and 37 take 7.
    const int rows = (panels + Columns - 1) / Columns;
    const int width = Columns * PanelWidth, height = HeaderHeight + rows * PanelHeight;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The first block is the starting population, so 11 blocks cover 10 generations.
    const std::size_t generations = blocks.empty() ? 0 : blocks.size() - 1;
    svg += "<text x=\"12\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + escaped(title) +
           ": the population's weights over " + std::to_string(generations) +
           (generations == 1 ? " generation" : " generations") + " (generation 0 is the starting population)" +
           (curve.empty() ? "" : "; the last panel, the strength of the mean weights against the defaults") +
           "</text>\n";
    // The legend.
    svg += "<g class=\"legend\" transform=\"translate(12,38)\">\n"
           "<line x1=\"0\" x2=\"24\" y1=\"6\" y2=\"6\" stroke=\"#08519c\" stroke-width=\"2\"/>"
           "<text x=\"30\" y=\"10\">population mean</text>\n"
           "<rect x=\"150\" y=\"0\" width=\"24\" height=\"12\" fill=\"#9ecae1\" fill-opacity=\"0.55\"/>"
           "<text x=\"180\" y=\"10\">mean plus and minus one deviation</text>\n"
           "<line x1=\"390\" x2=\"414\" y1=\"6\" y2=\"6\" stroke=\"#d62728\" stroke-width=\"1.5\" "
           "stroke-dasharray=\"6,4\"/><text x=\"420\" y=\"10\">default weight</text>\n</g>\n";
    if (!blocks.empty()) {
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            Series series{TunableWeights[t].name, TunableWeights[t].name, {}, {}, {}, {}, {}, {}, {}};
            for (const StatisticsBlock& block : blocks) {
                series.means.push_back(block.means[t]);
                series.deviations.push_back(block.deviations[t]);
                series.defaults.push_back(block.defaults[t]);
            }
            svg += panel(series, static_cast<int>(t), "weight");
        }
        // With no deviations or defaults this panel gets neither a band nor a default line, and
        // its tooltips say "total".
        Series total{"total deviation", "totalDeviation", {}, {}, {}, {}, {}, {}, {}};
        for (const StatisticsBlock& block : blocks) total.means.push_back(block.totalDeviation);
        svg += panel(total, TunableCount, "sum of deviations");
    }
    if (!curve.empty()) {
        Series strength{"Elo against the defaults", "strength", {}, {}, {}, {}, {}, {}, {}};
        // Curve points carry their own generation numbers, so the curve may leave generations out
        // and each point still stands at its right place on the axis.
        for (const CurvePoint& point : curve) {
            strength.means.push_back(point.elo);
            strength.lows.push_back(point.low);
            strength.highs.push_back(point.high);
            strength.defaults.push_back(0);  // the defaults' own strength
            strength.generations.push_back(point.generation);
            // Plus zero: an even score's difference is 0, not -0.
            strength.tooltips.push_back(number(point.elo + 0.0) + " Elo, 95% interval " + number(point.low + 0.0) +
                                        " to " + number(point.high + 0.0) + ", " + std::to_string(point.games) + " games");
        }
        svg += panel(strength, TunableCount + 1, "Elo");
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace qev
