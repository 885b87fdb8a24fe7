'use strict';
// The package's TypeScript declarations, checked with the compiler against
// the consumer files in types/.
const path = require('path');
const { declarationTests } = require('../../../scripts/typecheck');

declarationTests(path.join(__dirname, 'types'));
