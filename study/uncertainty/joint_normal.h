// Correlated uncertain inputs: a multivariate normal over a group of named
// inputs, each on its own scale or on the log scale (the normal is then over
// ln of the input, so the input is lognormal), as a fitted relation's
// estimates (ln c, m) are jointly normal and strongly correlated.
//
// A draw takes one uniform u_k in (0, 1) per member (the sample design's
// dimensions, as an independent input takes one), z_k = Phi^-1(u_k) the
// standard normal's quantile (Boost.Math, to a few ulps), and
//
//     y = mu + L z,        L L^T = Sigma  (Cholesky, Eigen's LLT),
//
// member k's value y_k, or exp(y_k) on the log scale. L is lower
// triangular, so member k depends on z_1 .. z_k only, and a Latin
// hypercube over the u_k stratifies the first member's marginal exactly.
// Sigma must be symmetric (to 1e-12 of its largest entry) and positive
// definite; a member of zero variance is an input held fixed, not a
// member of a group.
//
// Sobol indices (sobol.h) are those of the study's factors: each
// independent input alone, and each group as one factor (Saltelli's A_B
// matrix takes the whole group's uniforms from B), whose index is the share
// of the variance the group's inputs carry together (Sobol's indices of a
// subset of the inputs; the factors must be independent of one another,
// which they are).
//
// Given on the command line and in Python as
//
//     ln(prismCoef),prismExp=mvnormal:MU1,MU2;S11,S12,S21,S22
//     prismCoef,prismExp=fit:SURVEY.csv
//
// the first any normal over the named inputs (means, then the covariance
// row by row), the second the joint normal of (ln c, m) of the relation
// A = c P^m fitted to a survey of inlets (relation_fit.h: mean the
// estimates, covariance their sampling covariance s^2 (X^T X)^-1, so c is
// lognormal). That normal is the large-sample form of the estimates'
// distribution; with few inlets Student's t (n - 2 degrees of freedom)
// has heavier tails, and the study's spread is then somewhat too narrow.
#ifndef ZEFCALC_STUDY_JOINT_NORMAL_H
#define ZEFCALC_STUDY_JOINT_NORMAL_H

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/calibration/relation_fit.h"
#include "study/uncertainty/uncertainty.h"

namespace zef::study {

struct JointNormal {
  std::vector<double> mean;        // mu, n
  std::vector<double> covariance;  // Sigma, n x n row by row
  std::vector<double> cholesky;    // L, n x n row by row (lower)
  std::vector<bool> logScale;      // member k's normal is over ln of it
  std::size_t size() const { return mean.size(); }
  // Member values of the uniforms u[0 .. n-1] (each in (0, 1)).
  void Draw(const double* u, double* values) const;
  // "mvnormal:MU1,MU2;S11,...", as the study reads it.
  std::string Text() const;
};

// MakeJointNormal - the normal of a mean and covariance (Cholesky formed
// once); nullopt with the reason in `problem` for a covariance that is not
// n x n, not symmetric or not positive definite, or not finite.
std::optional<JointNormal> MakeJointNormal(std::vector<double> mean,
                                           std::vector<double> covariance,
                                           std::vector<bool> logScale, std::string& problem);

// The covariance of (ln c, m) of a fitted relation, row by row:
// s^2 [1/n + xbar^2/Sxx, -xbar/Sxx; -xbar/Sxx, 1/Sxx], xbar the mean ln P.
std::array<double, 4> FitCovariance(const RelationFit& fit);

// The joint normal of (ln c, m) of a fitted relation (c on the log scale).
JointNormal FitJointNormal(const RelationFit& fit);

// ParseJointInputs - "NAMES=mvnormal:MEANS;COVARIANCE" or
// "prismCoef,prismExp=fit:FILE" (above): the group's members, in the order
// named, each with its marginal as its distribution and the group shared;
// nullopt with the reason in `problem`. Names in either spelling; a fit's
// survey file is read from the working directory when relative.
std::optional<std::vector<UncertainInput>> ParseJointInputs(std::string_view text,
                                                            std::string& problem);

// ParseUncertainInputs - one --dist of the study: "INPUT=DISTRIBUTION"
// (ParseUncertainInput) or a group, "NAMES=..." as above (the names
// separated by commas, or one ln(NAME)); nullopt with the reason.
std::optional<std::vector<UncertainInput>> ParseUncertainInputs(std::string_view text,
                                                                std::string& problem);

// The study's factors: per factor the indices of its inputs (one for an
// independent input, every member for a group), in the order the inputs
// first appear.
std::vector<std::vector<std::size_t>> SobolFactors(const std::vector<UncertainInput>& uncertain);

// A factor's name: the input's ("manningN"), or the group's members joined
// by commas ("prismCoef,prismExp").
std::string FactorName(const std::vector<UncertainInput>& uncertain,
                       const std::vector<std::size_t>& factor);

// DrawInputs - the inputs' values of one point of the design: u[d] the
// uniform of input d; an independent input its distribution's quantile, a
// group's members together (JointNormal::Draw).
void DrawInputs(const std::vector<UncertainInput>& uncertain, const double* u, double* values);

}  // namespace zef::study

#endif
