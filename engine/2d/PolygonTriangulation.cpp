// The only source file that includes CGAL: its headers are heavy and it builds with flags of its
// own (see CMakeLists.txt).
#include "2d/PolygonTriangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <exception>
#include <list>

namespace kite {

namespace {

// Faces remember how many constraint edges separate them from the outside.
struct FaceInfo
{
    int nesting = -1;
    bool inside() const { return nesting % 2 == 1; }
};

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_2<Kernel>;
using FaceBaseInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseInfo>;
using Storage = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Exact predicates: crossing constraints are split at their crossing instead of failing.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Storage, CGAL::Exact_predicates_tag>;
using Point = CDT::Point;

// Flood fill from `start` over edges that are not constraints, giving every reached face `level`;
// faces across a constraint are queued as the seeds of the next level.
void markRegion(CDT& cdt, CDT::Face_handle start, int level, std::list<CDT::Edge>& border)
{
    if (start->info().nesting != -1)
        return;
    std::list<CDT::Face_handle> queue;
    queue.push_back(start);
    while (!queue.empty()) {
        CDT::Face_handle face = queue.front();
        queue.pop_front();
        if (face->info().nesting != -1)
            continue;
        face->info().nesting = level;
        for (int i = 0; i < 3; ++i) {
            CDT::Face_handle next = face->neighbor(i);
            if (next->info().nesting != -1)
                continue;
            if (cdt.is_constrained(CDT::Edge(face, i)))
                border.push_back(CDT::Edge(face, i));
            else
                queue.push_back(next);
        }
    }
}

void markNesting(CDT& cdt)
{
    std::list<CDT::Edge> border;
    markRegion(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty()) {
        const CDT::Edge edge = border.front();
        border.pop_front();
        CDT::Face_handle next = edge.first->neighbor(edge.second);
        if (next->info().nesting == -1)
            markRegion(cdt, next, edge.first->info().nesting + 1, border);
    }
}

} // namespace

bool triangulateOutline(const std::vector<Vec2>& outline, std::vector<Vec2>& corners)
{
    corners.clear();
    if (outline.size() < 3)
        return false;
    try {
        CDT cdt;
        std::vector<CDT::Vertex_handle> handles;
        handles.reserve(outline.size());
        for (const Vec2& p : outline)
            handles.push_back(cdt.insert(Point(p.x, p.y)));
        for (size_t i = 0; i < handles.size(); ++i) {
            CDT::Vertex_handle a = handles[i];
            CDT::Vertex_handle b = handles[(i + 1) % handles.size()];
            // Repeated points collapse to one vertex; they add no edge.
            if (a != b)
                cdt.insert_constraint(a, b);
        }
        if (cdt.dimension() < 2)
            return false;
        markNesting(cdt);
        for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
            if (!face->info().inside())
                continue;
            for (int i = 0; i < 3; ++i) {
                const Point& p = face->vertex(i)->point();
                corners.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
            }
        }
    } catch (const std::exception&) {
        // CGAL reports broken preconditions by exceptions; the outline simply gives no mesh.
        corners.clear();
    }
    return !corners.empty();
}

} // namespace kite
