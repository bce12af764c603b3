#include "render/SignedDistanceField.h"

#include <cmath>

namespace jx {

namespace {

// Offsets to the nearest seed; the far value marks "no seed reached yet" and is
// never propagated, which keeps the squared lengths within int range.
constexpr int kFar = 16384;

struct Offset {
    int dx = kFar;
    int dy = kFar;
    int64_t length2() const { return int64_t(dx) * dx + int64_t(dy) * dy; }
    bool far() const { return dx == kFar && dy == kFar; }
};

class Grid {
public:
    Grid(int w, int h) : w_(w), h_(h), cells_(std::size_t(w) * std::size_t(h)) {}
    Offset &at(int x, int y) { return cells_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; }

    void compare(int x, int y, int ox, int oy) {
        const int nx = x + ox;
        const int ny = y + oy;
        if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) return;
        const Offset &n = at(nx, ny);
        if (n.far()) return;
        const Offset cand{n.dx + ox, n.dy + oy};
        Offset &c = at(x, y);
        if (cand.length2() < c.length2()) c = cand;
    }

    // Eight-neighbour sequential propagation: down the rows, then up.
    void propagate() {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                compare(x, y, -1, 0);
                compare(x, y, 0, -1);
                compare(x, y, -1, -1);
                compare(x, y, 1, -1);
            }
            for (int x = w_ - 1; x >= 0; --x) compare(x, y, 1, 0);
        }
        for (int y = h_ - 1; y >= 0; --y) {
            for (int x = w_ - 1; x >= 0; --x) {
                compare(x, y, 1, 0);
                compare(x, y, 0, 1);
                compare(x, y, -1, 1);
                compare(x, y, 1, 1);
            }
            for (int x = 0; x < w_; ++x) compare(x, y, -1, 0);
        }
    }

private:
    int w_;
    int h_;
    std::vector<Offset> cells_;
};

} // namespace

std::vector<float> buildSignedDistanceField(const uint8_t *mask, int width, int height) {
    if (mask == nullptr || width <= 0 || height <= 0) return {};
    Grid toOutside(width, height); // seeded at outside pixels: inside pixels' distance
    Grid toInside(width, height);  // seeded at inside pixels: outside pixels' distance
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] >= 128;
            (inside ? toInside : toOutside).at(x, y) = Offset{0, 0};
        }
    }
    toOutside.propagate();
    toInside.propagate();
    std::vector<float> out(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double d = std::sqrt(double(toInside.at(x, y).length2())) -
                             std::sqrt(double(toOutside.at(x, y).length2()));
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(d);
        }
    }
    return out;
}

} // namespace jx
