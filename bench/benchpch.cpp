// Anchors the benchmarks' shared precompiled header; holds no code.
