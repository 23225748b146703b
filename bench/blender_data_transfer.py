# A peer's figure for `brackwen transfer`: Blender's Data Transfer of vertex
# group weights, each target vertex from the nearest source face
# interpolated (POLYINTERP_NEAREST, as `--sample surface` does) or from the
# nearest source vertex (NEAREST, the peer's form of exact partners), and
# with --uvs the UV maps as well, each face corner from the nearest source
# face (POLYINTERP_NEAREST, or NEAREST_POLYNOR beside NEAREST vertices), on
# the two objects that brackwen_raw_mesh_export wrote as flat arrays. The
# load and each pass are timed apart; the peak memory is read before and
# after the transfer.
#
#   blender -b --factory-startup --python bench/blender_data_transfer.py -- TARGET_FOLDER SOURCE_FOLDER
#       [--load-only] [--vertex-mapping NEAREST|POLYINTERP_NEAREST] [--uvs]
import os
import sys
import time

import bpy
import numpy


def peak_rss_mib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def load(folder, name):
    positions = numpy.fromfile(folder + "/positions.f64", dtype=numpy.float64)
    counts = numpy.fromfile(folder + "/counts.u32", dtype=numpy.uint32).astype(numpy.int32)
    corners = numpy.fromfile(folder + "/corners.u32", dtype=numpy.uint32).astype(numpy.int32)
    mesh = bpy.data.meshes.new(name)
    mesh.vertices.add(len(positions) // 3)
    mesh.vertices.foreach_set("co", positions.astype(numpy.float32))
    mesh.loops.add(len(corners))
    mesh.loops.foreach_set("vertex_index", corners)
    mesh.polygons.add(len(counts))
    starts = numpy.zeros(len(counts), dtype=numpy.int32)
    numpy.cumsum(counts[:-1], out=starts[1:])
    mesh.polygons.foreach_set("loop_start", starts)
    mesh.polygons.foreach_set("loop_total", counts)
    mesh.update(calc_edges=True)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    with open(folder + "/weights.txt") as names:
        for k, group_name in enumerate(line.rstrip("\n") for line in names):
            weights = numpy.fromfile(folder + "/weight-%d.f32" % k, dtype=numpy.float32)
            group = obj.vertex_groups.new(name=group_name)
            held = numpy.flatnonzero(~numpy.isnan(weights))
            # One call per distinct weight: far fewer than one per vertex.
            values, inverse = numpy.unique(weights[held], return_inverse=True)
            order = numpy.argsort(inverse, kind="stable")
            bounds = numpy.searchsorted(inverse[order], numpy.arange(len(values) + 1))
            for v in range(len(values)):
                group.add(held[order[bounds[v]:bounds[v + 1]]].tolist(), float(values[v]), "REPLACE")
    if os.path.exists(folder + "/uvs.txt"):
        with open(folder + "/uvs.txt") as names:
            for k, uv_name in enumerate(line.rstrip("\n") for line in names):
                uvs = numpy.nan_to_num(numpy.fromfile(folder + "/uv-%d.f32" % k, dtype=numpy.float32))
                mesh.uv_layers.new(name=uv_name).data.foreach_set("uv", uvs)
    return obj


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(arguments) < 2:
        print("usage: blender -b --python blender_data_transfer.py -- TARGET_FOLDER SOURCE_FOLDER [--load-only]"
              " [--vertex-mapping NEAREST|POLYINTERP_NEAREST] [--uvs]")
        sys.exit(2)
    vertex_mapping = "POLYINTERP_NEAREST"
    if "--vertex-mapping" in arguments:
        vertex_mapping = arguments[arguments.index("--vertex-mapping") + 1]
    loop_mapping = "POLYINTERP_NEAREST" if vertex_mapping == "POLYINTERP_NEAREST" else "NEAREST_POLYNOR"
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    started = time.perf_counter()
    target = load(arguments[0], "Target")
    source = load(arguments[1], "Source")
    loaded = time.perf_counter()
    print("load: %.2f s, peak RSS %.1f MiB" % (loaded - started, peak_rss_mib()))
    if "--load-only" in arguments:
        return
    # The operator copies from the active object to the selected ones.
    bpy.context.view_layer.objects.active = source
    source.select_set(True)
    target.select_set(True)
    before = peak_rss_mib()
    started = time.perf_counter()
    bpy.ops.object.data_transfer(use_reverse_transfer=False, data_type="VGROUP_WEIGHTS",
                                 vert_mapping=vertex_mapping, layers_select_src="ALL",
                                 layers_select_dst="NAME")
    weighted = time.perf_counter()
    print("vertex groups (%s): %.2f s" % (vertex_mapping, weighted - started))
    if "--uvs" in arguments:
        bpy.ops.object.data_transfer(use_reverse_transfer=False, data_type="UV", loop_mapping=loop_mapping,
                                     layers_select_src="ALL", layers_select_dst="NAME")
        print("UVs (%s): %.2f s" % (loop_mapping, time.perf_counter() - weighted))
    done = time.perf_counter()
    after = peak_rss_mib()
    print("transfer: %.2f s, peak RSS %.1f MiB (%.1f MiB before it, %.1f MiB more)"
          % (done - started, after, before, after - before))
    held = [len([v for v in target.data.vertices[:1000] if any(g.group == group.index for g in v.groups)])
            for group in target.vertex_groups]
    print("target groups: %s, of its first 1000 vertices holding a weight: %s"
          % ([group.name for group in target.vertex_groups], held))


main()
