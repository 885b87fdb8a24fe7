'use strict';
// Every JavaScript entry point of senscope with bad input: each row gives the
// call and its result or error. Where a host's Node-API answers differently,
// the row says which host and what it gives there. No library is reachable
// from this process's current directory, so an init resolves false and a
// status or details stays pending.
const path = require('path');
const { packageDir } = require('./support/paths');
const {
  values, isNumber, throwingProxy, throws, returns, returnsA, pending, resolves, table,
} = require(path.join(__dirname, '..', '..', '..', 'test', 'support', 'input_table.cjs'));

const { senscope } = require(packageDir);
const instance = new senscope();
const isInstance = (value) => value instanceof senscope;
const extra = [1, 2, 3, 4, 5, 6, 7];

const numberExpected = throws(TypeError, 'A number was expected');
const plainCall = throws(TypeError, "Class constructors cannot be invoked without 'new'");
const stringCheck = throws(Error, 'Expected an String');
const numberCheck = throws(Error, 'Expected an Number');

// What each method gives for any first argument.
const methods = {
  init: (value) => (isNumber(value) ? resolves(false) : numberExpected),
  isInited: () => returns(false),
  status: () => pending(),
  spec: () => returns(true),
  details: () => pending(),
  deInit: () => returns(true),
  setStatusFilter: (value) => (typeof value === 'string' ? returns(undefined) : stringCheck),
  setMaxSensorTimeout: (value) => (isNumber(value) ? returns(undefined) : numberCheck),
  setLogHandler: () => returns(undefined),
};

table('constructor', [
  ...values.map(([label, value]) => ({
    call: `new senscope(${label})`, run: () => new senscope(value), expect: returnsA('an instance', isInstance),
  })),
  { call: 'new senscope() with more than six arguments', run: () => new senscope(throwingProxy, ...extra),
    expect: returnsA('an instance', isInstance) },
  ...values.map(([label, value]) => ({
    call: `senscope(${label}) without new`, run: () => senscope(value), expect: plainCall,
  })),
  { call: 'senscope.call(an instance)', run: () => senscope.call(new senscope()), expect: plainCall },
  { call: 'new of a subclass', run: () => new (class extends senscope {})(),
    expect: returnsA('an instance', isInstance) },
  // Another new.target gives an object of that prototype, still a wrapped instance.
  { call: 'spec on Reflect.construct(senscope, [], Object)',
    run: () => senscope.prototype.spec.call(Reflect.construct(senscope, [], Object)), expect: returns(true) },
]);

for (const [method, expectFor] of Object.entries(methods)) {
  table(method, [
    { call: `${method}()`, run: () => instance[method](), expect: expectFor(undefined) },
    ...values.map(([label, value]) => ({
      call: `${method}(${label})`, run: () => instance[method](value), expect: expectFor(value),
    })),
    { call: `${method}(0, ...7 more)`, run: () => instance[method](0, ...extra), expect: expectFor(0) },
    { call: `${method}('x', ...7 more)`, run: () => instance[method]('x', ...extra), expect: expectFor('x') },
  ]);
}

// Methods called on something that is not an instance. Node checks the
// receiver against the class before the call reaches the addon; Bun and Deno
// let Node-API's unwrap refuse it.
const receivers = [
  ['a plain object', {}],
  ['Object.create(senscope.prototype)', Object.create(senscope.prototype)],
  ['a Proxy of an instance', new Proxy(new senscope(), {})],
  ['a throwing Proxy', throwingProxy],
  ['undefined', undefined],
  ['null', null],
  ['5', 5],
];
const wrongReceiver = {
  expect: throws(TypeError, 'Illegal invocation'),
  hosts: { bun: throws(Error, 'Invalid argument'), deno: throws(Error, 'Invalid argument') },
};
table('wrong receivers', Object.keys(methods).flatMap((method) => receivers.map(([label, receiver]) => ({
  call: `${method} called on ${label}`,
  run: () => senscope.prototype[method].call(receiver, 1),
  ...wrongReceiver,
}))));
