#!/usr/bin/python3
"""The whole single-life table in numpy beside the factor engine's benchmark.

The table is the one BM_SingleLifeTable computes: remainder factors under Table 2000CM for every
age 0..109 at every rate 0.2 % .. 26.0 % by 0.2 % (14,300 factors). numpy computes it in double
precision, vectorised, two ways: every term of every factor at once, summed along the years (the
engine's own arithmetic, term by term), and as one matrix product. The script alternates rounds of
numpy and of the C++ benchmark (the machine is shared; each side gets the same conditions) and
prints the medians of the CPU time each side spends, both on one thread (numpy's BLAS is held to
one), so that other work on a busy machine does not count against either.

    python3 benchmarks/compare_numpy.py [--bench build/benchmarks/core_bench] [--rounds 5]

Needs numpy (Debian: python3-numpy) and a built core_bench. Run by hand; CI does not run it.
"""

import argparse
import csv
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

try:
    import numpy as np
except ImportError:
    # Nothing to compare with: say so and leave quietly (scripts/deps.sh installs python3-numpy).
    print("compare_numpy.py: skipped: numpy is not installed (Debian: apt-get install python3-numpy)",
          file=sys.stderr)
    sys.exit(0)

ROOT = Path(__file__).resolve().parent.parent


def column_2000cm():
    with open(ROOT / "data" / "mortality_tables.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    return np.array([float(r["table_2000cm"]) for r in rows])  # ages 0..110, l(110) = 0


LX = column_2000cm()
AGES = np.arange(110)
YEARS = np.arange(111)
RATES = np.arange(2, 261, 2) / 1000.0


def deaths_by_age_and_year():
    """(l(x+t) - l(x+t+1)) / l(x), zero once x + t passes 110."""
    padded = np.concatenate([LX, np.zeros(len(YEARS) + 1)])
    index = AGES[:, None] + YEARS[None, :]
    return (padded[index] - padded[index + 1]) / LX[:110, None]


def discounts():
    """v^(t+1) (1 + i/2) by rate and year."""
    v = 1.0 / (1.0 + RATES)
    return v[:, None] ** (YEARS + 1)[None, :] * (1.0 + RATES / 2.0)[:, None]


def table_by_terms():
    return (discounts()[:, None, :] * deaths_by_age_and_year()[None, :, :]).sum(axis=2)


def table_by_matrix_product():
    return discounts() @ deaths_by_age_and_year().T


def time_numpy(f, runs=25):
    times = []
    for _ in range(runs):
        start = time.process_time()
        f()
        times.append(time.process_time() - start)
    return statistics.median(times) * 1e3


def time_engine(bench):
    out = subprocess.run(
        [str(bench), "--benchmark_filter=^BM_SingleLifeTable(NewRates)?$", "--benchmark_format=json",
         "--benchmark_min_time=0.2", "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    results = {b["run_name"]: b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

    def ms(name):
        b = results[name]
        return b["cpu_time"] * unit[b["time_unit"]]

    return ms("BM_SingleLifeTable"), ms("BM_SingleLifeTableNewRates")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=str(ROOT / "build" / "benchmarks" / "core_bench"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    if not Path(args.bench).is_file():
        sys.exit(f"no benchmark program at {args.bench}: build the core_bench target first")

    # The same table: age 65 at 2.2 % is the worked factor 0.69186.
    factors = table_by_terms()
    assert f"{factors[10, 65]:.5f}" == "0.69186", factors[10, 65]
    assert np.allclose(factors, table_by_matrix_product(), rtol=0, atol=1e-14)

    numpy_terms, numpy_product, engine, engine_new = [], [], [], []
    for _ in range(args.rounds):
        numpy_terms.append(time_numpy(table_by_terms))
        numpy_product.append(time_numpy(table_by_matrix_product))
        warm, new = time_engine(args.bench)
        engine.append(warm)
        engine_new.append(new)

    terms, product = statistics.median(numpy_terms), statistics.median(numpy_product)
    warm, new = statistics.median(engine), statistics.median(engine_new)
    print(f"whole single-life table, 14,300 factors; CPU time, medians of {args.rounds} alternating rounds (ms)")
    print(f"  numpy, every term at once, summed along the years   {terms:8.3f}")
    print(f"  numpy, one matrix product                           {product:8.3f}")
    print(f"  engine, powers of each rate already taken           {warm:8.3f}   {warm / terms:.2f} x numpy")
    print(f"  engine, 130 rates never seen (130 x 112 exp)        {new:8.3f}   {new / terms:.2f} x numpy")


if __name__ == "__main__":
    main()
