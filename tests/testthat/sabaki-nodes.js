// The nodes and property values that @sabaki/sgf parses from SGF files, for
// test-write.R.
//
//   node sabaki-nodes.js MODULES LIST
//
// MODULES is the node_modules folder holding @sabaki/sgf; LIST names one
// UTF-8 file per line. For every file it prints "F <line number of LIST>",
// then for every game tree "T", and for every node in document order
// "N <index of its parent, 0 for the root>" followed by one line
// "P <id> <value as hex of its UTF-8 bytes>" per value. The CA property of
// the root is left out. A file the parser refuses prints "E <message>".
'use strict'
const fs = require('fs')
const path = require('path')
const sgf = require(path.join(process.argv[2], '@sabaki', 'sgf'))

const files = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter(s => s.length > 0)
const out = []
files.forEach((file, k) => {
  out.push('F ' + (k + 1))
  let trees
  try {
    trees = sgf.parse(fs.readFileSync(file, 'utf8'))
  } catch (e) {
    out.push('E ' + String(e.message).replace(/\s+/g, ' '))
    return
  }
  for (const tree of trees) {
    out.push('T')
    // Depth first, children in order, with an explicit stack.
    const stack = [[tree, 0]]
    let count = 0
    while (stack.length > 0) {
      const [node, parent] = stack.pop()
      const index = ++count
      out.push('N ' + parent)
      for (const id of Object.keys(node.data)) {
        if (parent === 0 && id === 'CA') continue
        for (const value of node.data[id]) {
          out.push('P ' + id + ' ' + Buffer.from(value, 'utf8').toString('hex'))
        }
      }
      for (let i = node.children.length - 1; i >= 0; i--) stack.push([node.children[i], index])
    }
  }
})
fs.writeSync(1, out.join('\n') + '\n')
