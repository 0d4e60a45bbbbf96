// The explorer's second thread: the runs of the models that take longer
// than a frame (the nonlinear model's sweep), so that the page stays
// responsive. Each message is {id, jobs: [[mode, inputs, format, options]]};
// a job of a system of inlets is ['system', name, text, criterion]; the
// answer {id, answers} holds the binding's answer of each job, in order.
// A system's search reports its share done as it goes, {id, progress:
// {done, total}} (the scan's grid lines). A run the page no longer needs is
// cancelled by ending this worker.
import { loadCore, runJob } from './core.js';

const ready = loadCore();

self.onmessage = async (e) => {
  const core = await ready;
  const { id, jobs } = e.data;
  core.onProgress((done, total) => self.postMessage({ id, progress: { done, total } }));
  const answers = jobs.map((job) => runJob(core, job));
  self.postMessage({ id, answers });
};
