// A stage that compares option codes with integers, for the check of named
// codes; never compiled. NWE == 1 in a comment is no comparison.
void stage() {
  WRITE(REPORT, "(8X,'ANALYSIS CONTINUES WITH EUCLIDEAN MODEL (NWE=0)')");  // NSIM <= 1 in a comment
  if (PB.NWE == 1) subjectWeights();
  if (3 == s.NWC) rows();
  if (PB.NSIM % 2 == 1) similarities();
  if (NDTYPX == 1 || PB.NDT == code(DataListing::data)) nothing();
}
