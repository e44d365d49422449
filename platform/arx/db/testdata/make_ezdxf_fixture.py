#!/usr/bin/python3
# Writes ezdxf_r2000.dxf: a drawing made by an outside writer (ezdxf), loaded by
# the database tests. Run once with the system python: /usr/bin/python3 make_ezdxf_fixture.py
import ezdxf

doc = ezdxf.new("R2000")
doc.header["$DWGCODEPAGE"] = "ANSI_936"
doc.layers.new("KD_RZ_LK", dxfattribs={"color": 3})
doc.appids.new("KDENTVER")
doc.appids.new("jzwname")
msp = doc.modelspace()
line = msp.add_line((0, 0, 0), (10, 0, 0), dxfattribs={"layer": "KD_RZ_LK"})
line.set_xdata("jzwname", [(1000, "办公楼"), (1070, 3), (1040, 2.5), (1010, (1, 2, 3))])
msp.add_circle((5, 5), 2.5)
msp.add_arc((0, 0), 3, 0, 90)
pl = msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0), (10, 10), (0, 10)], format="xyseb",
                        dxfattribs={"layer": "KD_RZ_LK", "elevation": 3.0, "thickness": 24.0})
pl.closed = True
pl.set_xdata("KDENTVER", [(1000, "5.5")])
msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 2)])
msp.add_polyline2d([(0, 0), (5, 0), (5, 5)])
msp.add_text("日照分析", dxfattribs={"height": 2.0, "rotation": 30}).set_pos((1, 1), (2, 2), align="MIDDLE_CENTER")
msp.add_mtext("第一行\\P第二行", dxfattribs={"char_height": 1.5, "insert": (20, 20)})
msp.add_point((7, 7, 7))
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
blk = doc.blocks.new("MARK")
blk.add_circle((0, 0), 1)
blk.add_attdef("NAME", (0, 1.5), dxfattribs={"height": 0.5})
ins = msp.add_blockref("MARK", (30, 30), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45})
ins.add_attrib("NAME", "一号点", (30, 33))
h = msp.add_hatch(color=1)
h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4), (0, 4)], is_closed=True)
# Edge path: a 4 x 2 rectangle whose top side is a half circle bulging upwards (clockwise arc).
h2 = msp.add_hatch(color=2)
ep = h2.paths.add_edge_path()
ep.add_line((0, 0), (4, 0))
ep.add_line((4, 0), (4, 2))
ep.add_arc((2, 2), radius=2, start_angle=0, end_angle=180, ccw=True)
ep.add_line((0, 2), (0, 0))
doc.views.new("PLAN", dxfattribs={"height": 100, "width": 150, "center": (50, 50)})
g = doc.groups.new("*A1")
g.extend([line, pl])
d = doc.rootdict.add_new_dict("TAMBER_LOG")
x = d.add_xrecord("1")
x.reset([(1, "12"), (40, 3.5), (1, "日照")])
doc.saveas("ezdxf_r2000.dxf")
