// Mesh, model and topography files: the mesh in both record styles and with
// each program's core limits, the topography with each program's checks and
// its interpolation to the nodes, and the model's counts and rows with the
// air rules. The first byte picks the file and the settings; the rest is the
// file, with a mesh (or a model) after "@@SIDE@@" where one is needed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.hpp"
#include "mesh/mesh.hpp"
#include "platform/textfile.hpp"

namespace {

mesh::MeshSettings mesh_settings(int k) {
    switch (k % 3) {
    case 0: return mesh::MeshSettings::meshslice();
    case 1: return mesh::MeshSettings::meshexport();
    default: return mesh::MeshSettings::meshtrans();
    }
}

mesh::TopoSettings topo_settings(int k) {
    switch (k % 3) {
    case 0: return mesh::TopoSettings::meshslice();
    case 1: return mesh::TopoSettings::meshexport();
    default: return mesh::TopoSettings::meshtrans();
    }
}

void read_model(const std::string& path, const mesh::Mesh* grid, const mesh::Topo* topo) {
    plat::TextReader in(path);
    int nx = 0, nz = 0;
    if (mesh::read_model_counts(in, nx, nz)) return;
    if (nx < 1 || nz < 1 || static_cast<long long>(nx) * nz > 1 << 20) return;
    mesh::Model m;
    m.nx = nx;
    m.nz = nz;
    if (mesh::read_model_rows(in, m)) return;
    if (grid && grid->NXN() == nx + 1 && grid->NZN() == nz + 1) {
        mesh::air_threshold(m, *grid, topo, 0.0f);
        if (topo) mesh::air_value(m, *grid, mesh::topo_at_nodes(*topo, *grid), topo->ZTOP);
    }
    mesh::count_above(m, 1.0e-8f);
    mesh::mark_air(m, 1.0e-8f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int pick = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto [first, second] = fuzzfiles::split(rest);
    fuzzfiles::clear();
    const mesh::Sink quiet = [](const std::string&) {};

    switch ((pick >> 2) % 3) {
    case 0: {  // a mesh, and a model over it
        const std::string path = fuzzfiles::put("m.msh", first);
        mesh::Mesh grid;
        const bool ok = !mesh::read_mesh(path, mesh_settings(pick), grid, quiet);
        if (!second.empty()) read_model(fuzzfiles::put("m.con", second), ok ? &grid : nullptr, nullptr);
        break;
    }
    case 1: {  // a topography over a mesh
        const std::string path = fuzzfiles::put("t.topo", first);
        mesh::Topo topo;
        if (mesh::read_topo(path, topo_settings(pick), topo)) break;
        mesh::Mesh grid;
        if (!second.empty() && !mesh::read_mesh(fuzzfiles::put("m.msh", second), mesh_settings(pick), grid, quiet))
            mesh::topo_at_nodes(topo, grid);
        break;
    }
    default:  // a model alone
        read_model(fuzzfiles::put("m.con", first), nullptr, nullptr);
        break;
    }
    return 0;
}
