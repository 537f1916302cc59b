#pragma once

// What a benchmark run says about its frame times.
//
// Percentiles interpolate linearly between the two nearest ranks of the
// sorted frame times: for n times x[0] <= ... <= x[n-1] the p-th percentile
// lies at rank h = (n - 1) p / 100, and is x[floor h] plus the fraction of h
// times the step to the next time (the method of R's default quantile and of
// spreadsheets' PERCENTILE.INC). The median is the 50th percentile, so an even
// count gives the mean of the two middle times; a single frame is every
// percentile.
//
// The 1 % low frame rate is the frame rate of the slowest 1 % of the frames:
// the ceil(n / 100) longest frame times (at least one), their count divided
// by their sum. It says how fast the stutters run, where the 99th percentile
// says where they begin.

#include "app/records/statistics.h"

#include <vector>

// Repeats whose frame rates vary more than this (coefficient of variation)
// are warned about: the machine was probably doing something else.
constexpr double SPREAD_WARNING_PERCENT = 5.0;

// All zero for no frames.
FrameStatistics ComputeFrameStatistics(const std::vector<double>& frameMicrosecs);

// The percentile (0 to 100) of values sorted in ascending order, at least one.
double Percentile(const std::vector<double>& sortedValues, double percent);

// Sample standard deviation over the mean, in per cent: how far repeats of one
// measurement scatter. Not a number for fewer than two values.
double SpreadPercent(const std::vector<double>& values);

// Not a number for no values; 0 when one of them is 0.
double GeometricMean(const std::vector<double>& values);

// loadFps: each load's mean frame rate; repeatFps: each load's frame rate per
// repeat, in the same order.
Score ComputeScore(const std::vector<double>& loadFps, const std::vector<std::vector<double>>& repeatFps);
