// The vector shapes: rectangle, rounded rectangle, circle, line and polygon.
#pragma once

#include <memory>
#include <vector>

#include "engine/display/display_object.hpp"

namespace engine {

// Base of objects with an own width and height.
class SizedObject : public DisplayObject {
  public:
    double width() const override { return width_; }
    double height() const override { return height_; }
    void setWidth(double w) override { width_ = w; }
    void setHeight(double h) override { height_ = h; }
    Bounds localBounds() const override;
    void describe(std::ostream& out) const override;

  protected:
    SizedObject(double w, double h) : width_(w), height_(h) {}
    double width_;
    double height_;
};

class Rect : public SizedObject {
  public:
    static std::shared_ptr<Rect> create(double w, double h) { return std::shared_ptr<Rect>(new Rect(w, h)); }
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "rect"; }

  protected:
    Rect(double w, double h) : SizedObject(w, h) {}
};

class RoundedRect : public SizedObject {
  public:
    static std::shared_ptr<RoundedRect> create(double w, double h, double radius) {
        return std::shared_ptr<RoundedRect>(new RoundedRect(w, h, radius));
    }
    double cornerRadius;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "roundedRect"; }

  protected:
    RoundedRect(double w, double h, double r) : SizedObject(w, h), cornerRadius(r) {}
};

class Circle : public DisplayObject {
  public:
    static std::shared_ptr<Circle> create(double radius) {
        return std::shared_ptr<Circle>(new Circle(radius));
    }
    double radius;
    double width() const override { return 2 * radius; }
    double height() const override { return 2 * radius; }
    void setWidth(double w) override { radius = w / 2; }
    void setHeight(double h) override { radius = h / 2; }
    Bounds localBounds() const override;
    bool hitLocal(Vec2 p) const override;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "circle"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit Circle(double r) : radius(r) {}
};

// An open polyline; (x, y) is its first point and the points are relative to it. Drawn with the stroke.
class Line : public DisplayObject {
  public:
    static std::shared_ptr<Line> create(Vec2 from, Vec2 to);
    std::vector<Vec2> points;  // relative to (x, y); points[0] is (0, 0)
    void append(Vec2 contentPoint) { points.push_back({contentPoint.x - x, contentPoint.y - y}); }
    Bounds localBounds() const override;
    bool hitLocal(Vec2 p) const override;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "line"; }

  protected:
    Line() = default;
};

// A closed polygon; its vertices are centred on their bounding box, which the anchors then place.
class Polygon : public DisplayObject {
  public:
    static std::shared_ptr<Polygon> create(std::vector<Vec2> vertices);
    const std::vector<Vec2>& vertices() const { return vertices_; }
    Bounds localBounds() const override;
    bool hitLocal(Vec2 p) const override;
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "polygon"; }

  protected:
    explicit Polygon(std::vector<Vec2> centred, double w, double h)
        : vertices_(std::move(centred)), w_(w), h_(h) {}
    std::vector<Vec2> shifted() const;  // vertices moved by the anchors

  private:
    std::vector<Vec2> vertices_;
    double w_, h_;
};

}  // namespace engine
