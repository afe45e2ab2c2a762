'use strict';
// Reads a JSON array of URL texts on stdin and prints, for each, the components that the
// whatwg-url package (the URL Standard's reference implementation for Node) gives it, or null
// when it refuses the text. The host's own parser is compared against this output.
const path = require('node:path');

const sourceDir = process.argv[2];
const { URL: WhatwgUrl } = require(path.join(sourceDir, 'node_modules', 'whatwg-url'));

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  input += chunk;
});
process.stdin.on('end', () => {
  const results = JSON.parse(input).map((text) => {
    let url;
    try {
      url = new WhatwgUrl(text);
    } catch {
      return null;
    }
    return {
      href: url.href,
      protocol: url.protocol,
      username: url.username,
      password: url.password,
      hostname: url.hostname,
      port: url.port,
      pathname: url.pathname,
      search: url.search,
      hash: url.hash,
    };
  });
  process.stdout.write(JSON.stringify(results));
});
