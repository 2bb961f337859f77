"""The transverse Mercator conversion against PROJ (pyproj).

Random southern points within 6 degrees of a zone's central meridian on the
three ellipsoids: the Australian Map Grid on the Australian National Spheroid
(PROJ's southern UTM with that ellipsoid), International 1924 on the same grid,
and the yard grid on Clarke 1858 in yards (a transverse Mercator with scale 1
and the grid's false origin). Forward conversions must agree within 1 mm;
inverse ones within 1e-8 degrees down to 60 degrees south, and within 1 mm on
the ground from there to 80 degrees south (where a degree of longitude is short); round trips through
the suite itself within 1e-8 degrees. Points given with zone 0 must land in
the zone whose strip holds their longitude.
"""
import math
import os
import sys

import numpy as np
from pyproj import Transformer

sys.path.insert(0, os.path.dirname(__file__))
from oracle_common import Checker, parse_args, run, tool  # noqa: E402

ANS = "+a=6378160 +rf=298.25"
YARDS = "+a=6975449.33 +rf=294.26"

# (ellipsoid code, projection code, geographic CRS, grid CRS for a zone, central meridian of a zone)
SETUPS = [
    ("ANS / AMG", 1, 1, f"+proj=longlat {ANS}",
     lambda z: f"+proj=utm +zone={z} +south {ANS} +units=m", lambda z: -177 + 6 * (z - 1)),
    ("International 1924", 2, 1, "+proj=longlat +ellps=intl",
     lambda z: f"+proj=utm +zone={z} +south +ellps=intl +units=m", lambda z: -177 + 6 * (z - 1)),
    ("Clarke 1858 yards", 3, 3, f"+proj=longlat {YARDS}",
     lambda z: (f"+proj=tmerc +lat_0=0 +lon_0={116 + 5 * (z - 1)} +k=1 +x_0=400000 "
                f"+y_0=4915813.467 {YARDS} +units=m"), lambda z: 116 + 5 * (z - 1)),
]


def convert(build, lines):
    out = run([tool(build, "projtool")], input_text="".join(lines)).stdout.split("\n")
    return [[float(v) for v in l.split()] for l in out if l]


def main():
    args = parse_args()
    chk = Checker()
    rng = np.random.default_rng(20261212)

    # The grid's worked example: on the central meridian of zone 56.
    r = convert(args.build, ["fwd 1 1 56 153 -27\n"])[0]
    chk.check(r[0] == 0 and r[2] == 500000.0 and abs(r[3] - 7013554.4234) < 5e-5,
              f"(153,-27) zone 56 gives {r}")

    for name, iell, iprj, geo, grid, cm in SETUPS:
        for zone in (2, 3, 50, 56):
            if iprj == 3 and zone > 3:  # the yard grid has a few zones only
                continue
            c = cm(zone)
            n = 400
            lon = c + rng.uniform(-6.0, 6.0, n)
            lat = np.concatenate([rng.uniform(-60.0, -0.01, n - 100), rng.uniform(-80.0, -60.0, 100)])
            t = Transformer.from_crs(geo, grid(zone), always_xy=True)
            east, north = t.transform(lon, lat)

            fwd = convert(args.build, [f"fwd {iell} {iprj} {zone} {a!r} {b!r}\n" for a, b in zip(lon, lat)])
            fwd = np.array(fwd)
            chk.check(np.all(fwd[:, 0] == 0), f"{name} zone {zone}: forward statuses")
            # Differences in metres (the yard grid's lengths are in yards).
            metre = 0.9144 if iell == 3 else 1.0
            de = np.abs(fwd[:, 2] - east) * metre
            dn = np.abs(fwd[:, 3] - north) * metre
            worst = np.argmax(np.maximum(de, dn))
            chk.check(max(de.max(), dn.max()) <= 1e-3,
                      f"{name} zone {zone}: forward off by {de.max():.2e}/{dn.max():.2e} "
                      f"(worst at {lon[worst]}, {lat[worst]})")

            inv = np.array(convert(args.build, [f"inv {iell} {iprj} {zone} {a!r} {b!r}\n"
                                                for a, b in zip(east, north)]))
            chk.check(np.all(inv[:, 0] == 0), f"{name} zone {zone}: inverse statuses")
            dlon = np.abs(inv[:, 1] - lon)
            dlat = np.abs(inv[:, 2] - lat)
            mid = lat >= -60.0
            chk.check(dlon[mid].max() <= 1e-8 and dlat[mid].max() <= 1e-8,
                      f"{name} zone {zone}: inverse off by {dlon[mid].max():.2e}/{dlat[mid].max():.2e} degrees")
            # Beyond 60 degrees south, in metres on the ground.
            ground = np.hypot(dlon * np.cos(np.radians(lat)), dlat) * math.pi / 180.0 * 6.4e6
            chk.check(ground[~mid].max() <= 1e-3,
                      f"{name} zone {zone}: inverse off by {ground[~mid].max():.2e} on the ground")

            # Round trip through the suite alone.
            back = np.array(convert(args.build, [f"inv {iell} {iprj} {zone} {a!r} {b!r}\n"
                                                 for a, b in zip(fwd[:, 2], fwd[:, 3])]))
            rt = np.maximum(np.abs(back[:, 1] - lon), np.abs(back[:, 2] - lat))
            chk.check(rt[mid].max() <= 1e-8, f"{name} zone {zone}: round trip off by {rt[mid].max():.2e}")

    # Zone 0: the zone comes from the longitude (AMG strips 6 degrees wide,
    # zone 1 centred on 177 W), away from the strip edges.
    lon = rng.uniform(-179.0, 179.0, 200)
    lon = lon[np.abs(((lon + 180.0) % 6.0) - 3.0) < 2.9]
    lat = rng.uniform(-50.0, -1.0, lon.size)
    res = convert(args.build, [f"fwd 1 1 0 {a!r} {b!r}\n" for a, b in zip(lon, lat)])
    for a, b, r in zip(lon, lat, res):
        zone = int((a + 180.0) // 6.0) + 1
        t = Transformer.from_crs(f"+proj=longlat {ANS}", f"+proj=utm +zone={zone} +south {ANS}",
                                 always_xy=True)
        e, n = t.transform(a, b)
        chk.check(r[1] == zone and abs(r[2] - e) <= 1e-3 and abs(r[3] - n) <= 1e-3,
                  f"zone from longitude {a}: {r} against zone {zone} {e} {n}")
    chk.finish()


if __name__ == "__main__":
    main()
