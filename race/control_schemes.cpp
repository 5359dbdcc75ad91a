// The control schemes' table (see control_schemes.hpp).
#include "race/control_schemes.hpp"

#include <algorithm>

namespace qv::race {

// Lays out one scheme from fractions of W and H, so a resized screen needs no other table. Zone
// positions are centres, and a scale of -1 mirrors a picture so that one image serves both sides.
// An out-of-range scheme is clamped: 0 becomes 1 and 9 becomes 6.
SchemeLayout schemeLayout(int scheme, double W, double H, double ratio) {
    scheme = std::clamp(scheme, 1, 6);
    // The ratio is H / W, so a 4:3 screen (0.75) counts as narrow and a 16:9 one (0.5625) does
    // not.
    const bool narrow = ratio > 0.66;
    SchemeLayout L;
    const bool quads = scheme == 3 || scheme == 4, bowl = scheme == 5 || scheme == 6;
    double gw, gh;
    // Quadrant zones take the pedals' width and half the height, so two fill a side column. The
    // bowl pair are each half the width of the stacked zone (2 x 0.3359375 = 0.671875), so side by
    // side they cover the same middle strip.
    if (quads)
        L.gravityImage = "images/quadrantButton.png", gw = narrow ? 0.2 * W : 0.23125 * W, gh = 0.5 * H;
    else if (bowl)
        L.gravityImage = "images/upDownQuad.png", gw = narrow ? 0.367 * W : 0.3359375 * W, gh = 0.505556 * H;
    else
        L.gravityImage = "images/upDownButton.png", gw = narrow ? 0.734 * W : 0.671875 * W, gh = 0.505556 * H;
    const double pw = narrow ? 0.2 * W : 0.23125 * W, ph = quads ? 0.5 * H : H;
    L.pedalImage = quads ? "images/quadrantButton.png" : "images/rightLeftButton.png";
    L.labelSize = scheme <= 2 ? 12 : 10;
    L.gravity.w = L.jump.w = gw;
    L.gravity.h = L.jump.h = gh;
    // Schemes 3 to 6 draw the gravity arrow at three quarters of the size in schemes 1 and 2 (0.75
    // x 0.28125 = 0.2109375).
    const double aw = scheme <= 2 ? 0.28125 * W : 0.2109375 * W,
                 ah = scheme <= 2 ? 0.36111 * H : 0.2708325 * H;
    L.gravityArrow.w = aw, L.gravityArrow.h = ah;
    Zone& g = L.gravity;
    Zone& j = L.jump;
    Zone& a = L.gravityArrow;
    Zone& b = L.boostLabel;
    switch (scheme) {
        case 1:
            g.x = 0.5 * W, g.y = gh / 2;
            a.x = 0.5 * W, a.y = 0.28 * H;
            // With H = 320, gh is about 161.8 and this centre about 240.7, so the zone runs
            // slightly past the bottom edge and overlaps the upper zone by about two units,
            // leaving no dead strip between them.
            j.x = 0.5 * W, j.y = H - 0.49 * gh, j.yScale = -1;
            b.x = j.x, b.y = j.y - 0.3 * gh;
            break;
        case 2:
            g.x = 0.5 * W, g.y = H - 0.49 * gh, g.yScale = -1;
            a.x = 0.5 * W, a.y = 0.72 * H;
            j.x = 0.5 * W, j.y = gh / 2;
            b.x = j.x,
            b.y = j.y + 0.3 * gh;  // towards the screen's middle, as in scheme 1: not under the HUD bar
            break;
        case 3:
            // This zone spans 0.05 H to 0.55 H while the gas below starts at 0.5 H. In the shared
            // strip the gas wins, because the pedals are stacked over the middle zones.
            g.x = W - gw / 2, g.y = 0.3 * H, g.xScale = -1;
            a.x = g.x + 0.05 * gw, a.y = g.y;
            j.x = gw / 2, j.y = 0.25 * H;
            b.x = j.x - 0.05 * gw, b.y = 0.3 * H;
            break;
        case 4:
            g.x = gw / 2, g.y = 0.3 * H;
            a.x = g.x - 0.05 * gw, a.y = g.y;
            j.x = W - gw / 2, j.y = 0.25 * H, j.xScale = -1;
            b.x = j.x + 0.05 * gw, b.y = 0.3 * H;
            break;
        case 5:
            g.x = 0.5 * W + gw / 2, g.y = H - 0.49 * gh, g.xScale = -1, g.yScale = -1;
            a.x = g.x - 0.05 * gw, a.y = g.y;
            j.x = 0.5 * W - gw / 2, j.y = H - 0.49 * gh, j.yScale = -1;
            b.x = j.x + 0.05 * gw, b.y = j.y;
            break;
        default:
            // Scheme 6, the one value left after the clamp: scheme 5 with its two halves swapped.
            g.x = 0.5 * W - gw / 2, g.y = H - 0.49 * gh, g.yScale = -1;
            a.x = g.x + 0.05 * gw, a.y = g.y;
            j.x = 0.5 * W + gw / 2, j.y = H - 0.49 * gh, j.xScale = -1, j.yScale = -1;
            b.x = j.x - 0.05 * gw, b.y = j.y;
            break;
    }
    L.gas.w = L.brake.w = pw;
    L.gas.h = L.brake.h = ph;
    // The bowl schemes use the large pedal arrows because their pedals keep the full height; the
    // half-height quadrant pedals get three quarters of that size.
    const double arw = scheme <= 2 || bowl ? 0.15625 * W : 0.1171875 * W;
    const double arh = scheme <= 2 || bowl ? 0.44444 * H : 0.33333 * H;
    L.gasArrow.w = L.reverseArrow.w = arw;
    L.gasArrow.h = L.reverseArrow.h = arh;
    if (quads) {
        L.gas.x = W - pw / 2, L.gas.y = 0.75 * H, L.gas.xScale = -1, L.gas.yScale = -1;
        L.gasArrow.x = L.gas.x + 0.1 * pw, L.gasArrow.y = L.gas.y - 0.075 * ph;
        L.brake.x = pw / 2, L.brake.y = 0.75 * H, L.brake.yScale = -1;
        L.reverseArrow.x = L.brake.x - 0.1 * pw, L.reverseArrow.y = L.brake.y - 0.075 * ph;
    } else {
        L.gas.x = W - pw / 2, L.gas.y = 0.5 * H, L.gas.xScale = -1;
        L.gasArrow.x = L.gas.x + 0.1 * pw, L.gasArrow.y = L.gas.y;
        L.brake.x = pw / 2, L.brake.y = 0.5 * H;
        L.reverseArrow.x = L.brake.x - 0.1 * pw, L.reverseArrow.y = L.brake.y;
    }
    return L;
}

ZeroGLayout zeroGLayout(double W, double H, double ratio) {
    const bool narrow = ratio > 0.66;
    ZeroGLayout L;
    // The braces fill a Zone in its field order: x, y, w, h, xScale, yScale. Reordering those
    // fields would silently move every control here.
    L.gravity = {0.5 * W, 0.505556 * H / 2, 0.671875 * W, 0.505556 * H};
    const double pw = narrow ? 0.2 * W : 0.23125 * W;
    L.gas = {W - pw / 2, 0.5 * H, pw, H, -1, 1};
    L.stick = {0.115 * W, 0.55 * H, 160, 160};
    const double cw = narrow ? 0.175 * W : 0.21875 * W;
    L.crossHair = {L.stick.x, L.stick.y, cw, cw};
    L.gasBoost = {L.gas.x + 0.05 * pw, L.gas.y, 0.09375 * W, 0.24167 * H};
    // A text has no box, so its width and height stay 0 and its position alone counts.
    L.gasBoostLabel = {L.gasBoost.x, L.gasBoost.y - 0.25 * H, 0, 0};
    return L;
}

const std::vector<DriveKey>& driveKeys() {
    // The order is part of the contract: Drive finds held keys by index (0 right, 1 left, 2 up, 3
    // space, 4 down, 5 s) and searches the first six entries, so "back" must stay last.
    static const std::vector<DriveKey> keys = {
        {"right", DriveControl::Gas, "Right"},   {"left", DriveControl::Brake, "Left"},
        {"up", DriveControl::Jump, "Up"},        {"space", DriveControl::Jump, "Space"},
        {"down", DriveControl::Gravity, "Down"}, {"s", DriveControl::Pause, "S"},
        {"back", DriveControl::Back, "Esc"},
    };
    return keys;
}

std::vector<std::string> keysFor(DriveControl control) {
    // Keeps the table's order and returns an empty list for a control without a key.
    std::vector<std::string> out;
    for (const DriveKey& k : driveKeys())
        if (k.control == control) out.emplace_back(k.shown);
    return out;
}

std::vector<SchemeZone> schemeZones(int scheme, double W, double H, double ratio) {
    // Labels reuse the arrows' centres where the race draws an arrow, so the result follows any
    // change to schemeLayout.
    const SchemeLayout L = schemeLayout(scheme, W, H, ratio);
    return {
        {DriveControl::Gravity, L.gravity, L.gravityArrow.x, L.gravityArrow.y, "Gravity"},
        {DriveControl::Jump, L.jump, L.boostLabel.x, L.boostLabel.y, "Boost"},
        {DriveControl::Gas, L.gas, L.gasArrow.x, L.gasArrow.y, "Gas"},
        {DriveControl::Brake, L.brake, L.reverseArrow.x, L.reverseArrow.y, "Brake"},
    };
}

}  // namespace qv::race
