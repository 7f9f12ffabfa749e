// tables.cpp -- the tables made by rule: dissolve masks, offset pairs and span shapes.
#include "showdata.h"
#include "show/data/show_data.h"

#include <algorithm>
#include <cmath>
#include <sstream>

std::vector<uint16_t> MakeDissolveMasks()
{
    std::vector<uint16_t> words;
    Random random(0x5EED0150u);
    for (int level = 0; level < DissolveLevels; level++) {
        // 256 L / 149 rounded to the nearest integer (no level falls on a half).
        int bits = (2 * 256 * level + 149) / (2 * 149);
        int order[256];
        for (int i = 0; i < 256; i++)
            order[i] = i;
        for (int i = 0; i < bits; i++)
            std::swap(order[i], order[i + random.Below(256 - i)]);
        uint16_t mask[16] = {};
        for (int i = 0; i < bits; i++)
            mask[order[i] >> 4] |= static_cast<uint16_t>(1u << (order[i] & 15));
        words.insert(words.end(), mask, mask + 16);
    }
    return words;
}

std::vector<int8_t> MakeOffsetPairs()
{
    // A recorded-looking bend: two slow waves and a quicker ripple whose strength swells and
    // fades, starting straight so the picture first shows unbent. Offsets stay in -98..107.
    std::vector<int8_t> pairs;
    for (int n = 0; n < OffsetPairCount; n++) {
        double t = n;
        double swell = 0.5 - 0.5 * std::cos(std::min(t, 300.0) / 300.0 * M_PI);
        double strength = swell * (0.75 + 0.25 * std::sin(t / 190.0));
        double bend = 62.0 * std::sin(t / 41.0) + 22.0 * std::sin(t / 13.7 + 1.3) + 14.0 * std::sin(t / 5.9);
        int offset = static_cast<int>(std::lround(4.5 + strength * bend));
        offset = std::clamp(offset, -98, 107);
        int v = offset - 114;  // 2 coarse + fine, -212..-7
        int coarse = 8 * static_cast<int>(std::floor(v / 16.0));
        int fine = v - 2 * coarse;
        pairs.push_back(static_cast<int8_t>(coarse));
        pairs.push_back(static_cast<int8_t>(fine));
    }
    pairs.push_back(-1);
    pairs.push_back(-1);
    return pairs;
}

namespace {

constexpr int FrameW = 320;  // span shape frame, pixels
constexpr int FrameH = 200;

struct Point {
    double x, y;
};

// One drawing command of shapes.txt: add (+) or cut (-) a circle, an ellipse, a polygon or a
// thick line.
struct Primitive {
    bool add = true;
    std::string kind;
    std::vector<double> values;
};

bool InsidePolygon(const std::vector<double>& v, double x, double y)
{
    bool inside = false;
    size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

bool InsidePrimitive(const Primitive& p, double x, double y, const std::string& where)
{
    const std::vector<double>& v = p.values;
    if (p.kind == "circle" && v.size() == 3)
        return (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]) <= v[2] * v[2];
    if (p.kind == "ellipse" && v.size() == 4) {
        double dx = (x - v[0]) / v[2], dy = (y - v[1]) / v[3];
        return dx * dx + dy * dy <= 1.0;
    }
    if (p.kind == "poly" && v.size() >= 6 && v.size() % 2 == 0)
        return InsidePolygon(v, x, y);
    if (p.kind == "line" && v.size() == 5) {
        double ax = v[0], ay = v[1], bx = v[2], by = v[3];
        double lx = bx - ax, ly = by - ay;
        double t = ((x - ax) * lx + (y - ay) * ly) / (lx * lx + ly * ly);
        t = std::clamp(t, 0.0, 1.0);
        double dx = x - (ax + t * lx), dy = y - (ay + t * ly);
        return dx * dx + dy * dy <= v[4] * v[4] / 4;
    }
    Fail(where + ": bad primitive " + p.kind);
}

// shapes.txt: "shape <name>" starts a shape; each following line is "+" or "-", a kind and
// its numbers (circle cx cy r; ellipse cx cy rx ry; poly x y x y ...; line x0 y0 x1 y1 width),
// in frame pixels of 320 x 200.
std::vector<std::vector<Primitive>> ReadShapes(const std::string& path)
{
    std::vector<std::vector<Primitive>> shapes;
    for (const std::string& line : ReadSourceLines(path)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "shape") {
            shapes.emplace_back();
            continue;
        }
        if ((first != "+" && first != "-") || shapes.empty())
            Fail(path + ": line out of place: " + line);
        Primitive p;
        p.add = first == "+";
        words >> p.kind;
        double value;
        while (words >> value)
            p.values.push_back(value);
        shapes.back().push_back(p);
    }
    return shapes;
}

struct Span {
    int left, right, dy;
};

uint32_t Reverse24(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 24; i++)
        if (v >> i & 1)
            r |= 1u << (23 - i);
    return r;
}

}  // namespace

std::vector<std::vector<uint8_t>> MakeSpanShapes(const std::string& dir)
{
    const std::string path = dir + "/shapes.txt";
    std::vector<std::vector<Primitive>> shapes = ReadShapes(path);
    if (shapes.size() != SpanShapeCount)
        Fail(path + ": five shapes wanted");
    std::vector<std::vector<uint8_t>> lists;
    for (int s = 0; s < SpanShapeCount; s++) {
        // Rasterise at pixel centres, then collect the runs of each line.
        std::vector<Span> spans;
        int line = 0;
        for (int y = 0; y < FrameH; y++) {
            bool inside[FrameW + 1] = {};
            for (int x = 0; x < FrameW; x++) {
                bool on = false;
                for (const Primitive& p : shapes[static_cast<size_t>(s)])
                    if (InsidePrimitive(p, x + 0.5, y + 0.5, path))
                        on = p.add;
                inside[x] = on;
            }
            for (int x = 0; x < FrameW; x++) {
                if (!inside[x] || (x > 0 && inside[x - 1]))
                    continue;
                int end = x;
                while (inside[end])
                    end++;
                while (y - line > 63) {  // a gap too tall for one step: an empty span
                    spans.push_back({0, 0, 63});
                    line += 63;
                }
                spans.push_back({x, end, y - line});
                line = y;
            }
        }
        // Split the widest spans until the list has its exact count; the halves cover the
        // same pixels, so the picture does not change.
        size_t wanted = static_cast<size_t>(SpanShapeSpans[s]);
        if (spans.size() > wanted)
            Fail(path + ": shape " + std::to_string(s) + " has " + std::to_string(spans.size()) + " spans, more than " +
                 std::to_string(wanted));
        while (spans.size() < wanted) {
            size_t widest = 0;
            for (size_t i = 1; i < spans.size(); i++)
                if (spans[i].right - spans[i].left > spans[widest].right - spans[widest].left)
                    widest = i;
            Span& w = spans[widest];
            if (w.right - w.left < 2)
                Fail(path + ": shape " + std::to_string(s) + " too small to reach its span count");
            int middle = (w.left + w.right) / 2;
            Span second = {middle, w.right, 0};
            w.right = middle;
            spans.insert(spans.begin() + static_cast<long>(widest) + 1, second);
        }
        std::vector<uint8_t> bytes;
        for (const Span& span : spans) {
            uint32_t v = Reverse24(static_cast<uint32_t>(span.left) << 15 | static_cast<uint32_t>(span.right) << 6 |
                                   static_cast<uint32_t>(span.dy));
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
            bytes.push_back(static_cast<uint8_t>(v >> 16));
        }
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
        lists.push_back(bytes);
    }
    return lists;
}
