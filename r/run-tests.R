# Runs the package's testthat tests on the package installed in the R
# library given (the build tree's, see CMakeLists.txt):
#   Rscript r/run-tests.R LIBRARY
# KORVEX_EXE names the command line the fits are compared with.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1L) stop("usage: Rscript r/run-tests.R LIBRARY")
.libPaths(c(args[1L], .libPaths()))
library(testthat)
library(korvex)
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1L])))
results <- test_dir(file.path(here, "korvex", "tests", "testthat"), package = "korvex", load_package = "installed",
                    reporter = "summary", stop_on_failure = FALSE)
frame <- as.data.frame(results)
failed <- sum(frame$failed) + sum(frame$error)
cat(sprintf("R tests: %d passed, %d failed, %d skipped\n", sum(frame$nb) - sum(frame$failed) - sum(frame$skipped),
            failed, sum(frame$skipped)))
quit(status = if (failed > 0) 1 else 0)
