# Sourced by the test suites that run on Node: installs a folder's pinned npm dependencies on first use and
# whenever a pin changes, and only then.
npm_install_pinned() {
  local folder=$1
  if ! (cd "$folder" && node -e 'const fs = require("fs");
    const wanted = require("./package.json").dependencies;
    const ok = Object.entries(wanted).every(([name, version]) => {
      try { return JSON.parse(fs.readFileSync(`node_modules/${name}/package.json`, "utf8")).version === version; }
      catch { return false; }
    });
    process.exit(ok ? 0 : 1);'); then
    (cd "$folder" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null)
  fi
}
