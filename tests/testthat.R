library(testthat)
library(ishikor)

test_check("ishikor")
