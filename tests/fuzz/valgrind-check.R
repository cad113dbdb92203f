# Reads a valgrind memcheck log and fails when an error or a definite leak
# has a frame in the package's library (a function of namespace ishikor or
# an address in ishikor.so). Usage: Rscript valgrind-check.R LOGFILE
log <- commandArgs(trailingOnly = TRUE)[1]
lines <- readLines(log, warn = FALSE)
body <- sub("^==[0-9]+== ?", "", lines)
block <- cumsum(body == "")
blocks <- split(body, block)
kinds <- "^(Invalid (read|write|free)|Mismatched free|Conditional jump|Use of uninitialised|Syscall param|Source and destination overlap|.*definitely lost|Argument .* of function .* has a fishy)"
head_line <- vapply(blocks, function(b) { b <- b[nzchar(b)]; if (length(b)) b[1] else "" }, "")
is_error <- grepl(kinds, head_line)
ours <- vapply(blocks, function(b) any(grepl("ishikor", b)), TRUE)
summary <- grep("ERROR SUMMARY|definitely lost:|indirectly lost:", body, value = TRUE)
cat(unique(summary), sep = "\n")
bad <- blocks[is_error & ours]
cat(sprintf("valgrind: %d reports with a frame in the package's library, %d reports elsewhere\n",
            length(bad), sum(is_error & !ours)))
for (b in head(bad, 20)) cat(b[nzchar(b)], "", sep = "\n")
quit(status = if (length(bad)) 1 else 0)
