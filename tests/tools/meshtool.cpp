// Test driver for the mesh module, for the oracle scripts.
//
//   meshtool topx MESH TOPO   x node and ground elevation at it, one node a line
//                             (meshslice's reading rules)
#include <cstdio>
#include <string>

#include "mesh/mesh.hpp"

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "topx" && argc == 4) {
        mesh::Mesh m;
        mesh::Topo t;
        plat::Failed f = mesh::read_mesh(argv[2], mesh::MeshSettings::meshexport(), m, [](const std::string&) {});
        if (!f) f = mesh::read_topo(argv[3], mesh::TopoSettings::meshslice(), t);
        if (f) {
            for (const std::string& l : f->lines) std::fprintf(stderr, "%s\n", l.c_str());
            return 1;
        }
        const std::vector<float> topx = mesh::topo_at_nodes(t, m);
        for (int k = 1; k <= m.NXN(); ++k) std::printf("%.9g %.9g\n", m.xn(k), topx[static_cast<std::size_t>(k - 1)]);
        return 0;
    }
    std::fprintf(stderr, "usage: meshtool topx MESH TOPO\n");
    return 2;
}
